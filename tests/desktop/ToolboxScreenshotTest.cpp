// vela-toolbox with its window on a private Xvfb display: --screenshot writes what the window shows.
#include "XvfbDisplay.h"

#include "engine/render/Texture2D.h"
#include "support/CommandRun.h"
#include "support/PictureFile.h"
#include "support/TimeScale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Tessel::Engine::Color32;
using Tessel::Engine::Texture2D;
using Tessel::Testing::RunToolboxCommand;

// Gives each test a folder of its own for pictures, scripts and tool data, and reads the pictures
// back to judge them by size and number of colours instead of comparing them with stored images.
class ToolboxScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time from sharing a
        // folder, which matters because TearDown deletes it whole.
        folder =
            std::filesystem::temp_directory_path() / ("vela-toolbox-window-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // GoogleTest calls this after a failed ASSERT too, so the folder is removed on failure as
    // well.
    void TearDown() override { std::filesystem::remove_all(folder); }

    static Texture2D Load(const std::filesystem::path& file) { return Tessel::Testing::LoadPictureFile(file); }
    // Counts distinct colours without regard to alpha. A blank window gives 1, so a lower bound on
    // the count shows that something was drawn.
    static std::size_t Colours(const Texture2D& picture) {
        std::set<std::uint32_t> seen;
        // Each channel gets its own byte, so different colours cannot collide: (1, 2, 3) becomes
        // 0x010203.
        for (const Color32 c : picture.GetPixels32()) seen.insert((c.r << 16) | (c.g << 8) | c.b);
        return seen.size();
    }

    std::filesystem::path folder;
};

TEST_F(ToolboxScreenshotTest, TheMenuScreenshotHasTheWindowsSizeAndShowsSomething) {
    VELA_REQUIRE_DISPLAY();
    const auto file = folder / "menu.png";
    const auto run = RunToolboxCommand(
        {"--frames", "10", "--screenshot", file.string(), "--data-dir", (folder / "data").string(), "--dump-ui"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_TRUE(std::filesystem::exists(file)) << run.err;
    const Texture2D picture = Load(file);
    EXPECT_EQ(picture.width(), 540);
    EXPECT_EQ(picture.height(), 960);
    // Background, buttons and anti-aliased captions: far more than one colour.
    EXPECT_GT(Colours(picture), 20u);
    EXPECT_NE(run.out.find("\"VelaToolBoxMenu\""), std::string::npos);  // the dump still works beside the window
}

TEST_F(ToolboxScreenshotTest, EveryToolSceneCanBePictured) {
    VELA_REQUIRE_DISPLAY();
    for (const char* scene : {"ValidationTool", "FrameStreamRecordTool"}) {
        const auto file = folder / (std::string(scene) + ".png");
        const auto run = RunToolboxCommand({"--frames", "3", "--scene", scene, "--screenshot", file.string(),
                                            "--data-dir", (folder / "data").string()});
        // The ASSERT leaves the whole test, not just this round of the loop, so the message names
        // the scene that failed.
        ASSERT_EQ(run.exitStatus, 0) << scene << ": " << run.err;
        EXPECT_GT(Colours(Load(file)), 20u) << scene;
    }
}

// While recording, phone and glasses: the camera image of the live walk behind the panels, the clock
// running (on the glasses the panels float in front of the camera: RecordToolSceneTest).
TEST_F(ToolboxScreenshotTest, TheRecordingScenesWhileRecordingShowTheWalkAndTheClock) {
    VELA_REQUIRE_DISPLAY();
    const struct {
        const char* scene;
        const char* canvas;
    } cases[] = {{"FrameStreamRecordTool", "Canvas"}, {"FrameStreamRecordTool_Nreal", "XRCanvasRoot/Canvas"}};
    for (const auto& c : cases) {
        const auto picture = folder / (std::string(c.scene) + "-recording.png");
        const auto dump = folder / (std::string(c.scene) + "-recording.json");
        const auto finishedPicture = folder / (std::string(c.scene) + "-finished.png");
        const auto finishedDump = folder / (std::string(c.scene) + "-finished.json");
        const auto steps = folder / "steps.jsonl";
        const std::string toolbar = "TFSRecordToolbar_XRCanvasRoot/TFSRecordToolbar/";
        std::ofstream(steps) << "{\"type\": \"walk\", \"into\": \"" << c.canvas << "/LoginPanel/TfsFilename\"}\n"
                             << "{\"click\": \"" << c.canvas << "/LoginPanel/PrepareButton\"}\n"
                             << "{\"click\": \"" << toolbar << "StartRecord\"}\n"
                             << "{\"wait\": {\"seconds\": 2.2}, \"timeout\": " << Tessel::Testing::WallClockLimit(30)
                             << "}\n"
                             << "{\"screenshot\": \"" << picture.string() << "\"}\n"
                             << "{\"dump\": \"" << dump.string() << "\"}\n"
                             << "{\"click\": \"" << toolbar << "StopRecord\"}\n"
                             << "{\"waitText\": \"*\", \"contains\": \"录制完成\", \"timeout\": 30}\n"
                             << "{\"screenshot\": \"" << finishedPicture.string() << "\"}\n"
                             << "{\"dump\": \"" << finishedDump.string() << "\"}\n";
        const auto run =
            RunToolboxCommand({"--scene", c.scene, "--frame-source", "synthetic", "--location", "31.23,121.47",
                               "--data-dir", (folder / c.scene).string(), "--ui-script", steps.string()});
        ASSERT_EQ(run.exitStatus, 0) << c.scene << ": " << run.err;
        // The walk's image: far more colours than the flat panels alone.
        EXPECT_GT(Colours(Load(picture)), 500u) << c.scene;
        std::ifstream in(dump);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // The clock has run (slow window frames under the sanitizers put it seconds either side of the wait).
        EXPECT_TRUE(std::regex_search(text, std::regex(R"("00:0[1-9]")"))) << c.scene;
        EXPECT_NE(text.find("Synthetic (Tracking)"), std::string::npos) << c.scene;
        // The red mark with the clock and the file; the start button cannot be pressed meanwhile.
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(● 录制中 00:0[1-9]  walk\.tfs)"))) << c.scene;
        EXPECT_TRUE(std::regex_search(text, std::regex(R"("StartRecord"[^\]]*"interactable":false)"))) << c.scene;
        // After the stop, back on the name panel, the recording stays described: path, length, frames.
        std::ifstream finishedIn(finishedDump);
        const std::string finished{std::istreambuf_iterator<char>(finishedIn), {}};
        const std::string stream = (folder / c.scene / "VelaStudio" / "FrameStream").string() + "/[0-9-]+/walk\\.tfs";
        EXPECT_TRUE(std::regex_search(
            finished, std::regex("上次录制：已保存 " + stream + "\\\\n时长 [0-9.]+ s · [1-9][0-9]* 帧")))
            << c.scene << ": " << finished.substr(0, 2000);
        EXPECT_GT(Colours(Load(finishedPicture)), 2u) << c.scene;
    }
}

TEST_F(ToolboxScreenshotTest, AScreenshotNeedsTheWindow) {
    const auto file = folder / "headless.png";
    const auto run = RunToolboxCommand({"--headless", "--frames", "2", "--screenshot", file.string()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("--screenshot needs the window"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ToolboxScreenshotTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    VELA_REQUIRE_DISPLAY();
    // A regular file stands where the picture's path needs a folder, so the write fails whatever
    // permissions the user running the tests has.
    std::ofstream(folder / "file") << "not a folder";
    const auto run = RunToolboxCommand({"--frames", "2", "--screenshot", (folder / "file" / "out.png").string(),
                                        "--data-dir", (folder / "data").string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("cannot write the screenshot"), std::string::npos) << run.err;
}

}  // namespace
