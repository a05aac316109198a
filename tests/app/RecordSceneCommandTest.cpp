// The phone's recording scene end to end, headless by --ui-script: five seconds of the live synthetic
// walk recorded under a typed name into the folder of the day, with the desktop location service
// giving a fix; tfs info reads the stream, the sidecar holds one entry with that location per frame,
// and the same name is then refused. Without location the refusal shows on the overlay and the
// recording goes on without locations.
#include "support/CommandRun.h"
#include "support/RecordFixtures.h"
#include "support/TimeScale.h"
#include "support/UiDumpTexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;
using Tessel::Testing::RunToolboxCommand;

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

class RecordSceneCommandTest : public ::testing::Test {
protected:
    std::filesystem::path Data() const { return folder.path() / "data"; }
    std::filesystem::path DayFolder() const { return Data() / "VelaStudio" / "FrameStream" / Today(); }

    // The steps of one recording of `seconds` under `name`, from the name panel back to it.
    static std::string RecordSteps(const std::string& name, double seconds,
                                   const std::filesystem::path& dumpWhileRecording) {
        return "{\"type\": \"" + name +
               "\", \"into\": \"Canvas/LoginPanel/TfsFilename\"}\n"
               "{\"click\": \"Canvas/LoginPanel/PrepareButton\"}\n"
               "{\"click\": \"TFSRecordToolbar_XRCanvasRoot/TFSRecordToolbar/StartRecord\"}\n"
               // Frame time: the live walk renders every frame, slowly under the sanitizers.
               "{\"wait\": {\"seconds\": " +
               std::to_string(seconds) + "}, \"timeout\": " + std::to_string(Tessel::Testing::WallClockLimit(30)) +
               "}\n"
               "{\"dump\": \"" +
               dumpWhileRecording.string() +
               "\"}\n"
               "{\"click\": \"TFSRecordToolbar_XRCanvasRoot/TFSRecordToolbar/StopRecord\"}\n"
               "{\"waitText\": \"*\", \"contains\": \"录制完成\", \"timeout\": 30}\n"
               "{\"waitActive\": \"Canvas/LoginPanel\"}\n";
    }

    Tessel::Testing::CommandOutcome Run(const std::string& steps, std::vector<std::string> extra = {}) {
        const auto file = folder.path() / "steps.jsonl";
        std::ofstream(file) << steps;
        std::vector<std::string> arguments{
            "--headless",     "--data-dir", Data().string(), "--scene",    "FrameStreamRecordTool",
            "--frame-source", "synthetic",  "--ui-script",   file.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunToolboxCommand(arguments);
    }

    Tessel::Testing::TemporaryFolder folder;
};

TEST_F(RecordSceneCommandTest, RecordsFiveSecondsWithLocationsUnderTheTypedNameAndRefusesItAfterwards) {
    const auto recording = folder.path() / "recording.json";
    const auto again = folder.path() / "again.json";
    const auto run = Run(RecordSteps("walk_1", 5.0, recording) +
                             "{\"type\": \"walk_1\", \"into\": \"Canvas/LoginPanel/TfsFilename\"}\n"
                             "{\"click\": \"Canvas/LoginPanel/PrepareButton\"}\n"
                             "{\"waitText\": \"*\", \"contains\": \"文件已存在\"}\n"
                             "{\"dump\": \"" +
                             again.string() + "\"}\n",
                         {"--location", "31.2304,121.4737,12"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    // While recording: the clock and the frame source in the status line.
    const std::string during = Tessel::Testing::UiDumpTexts(json::parse(std::ifstream(recording)));
    EXPECT_NE(during.find("00:05"), std::string::npos) << during;
    EXPECT_NE(during.find("Synthetic ("), std::string::npos) << during;

    const auto stream = DayFolder() / "walk_1.tfs";
    ASSERT_TRUE(std::filesystem::exists(stream));
    ASSERT_TRUE(std::filesystem::exists(DayFolder() / "walk_1.tfs.json"));
    const auto info = RunToolboxCommand({"tfs", "info", stream.string()});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    const json described = json::parse(info.out);
    const auto frames = described.at("frames").get<std::int64_t>();
    // Five seconds of the 15 frames-per-second walk, give or take the frames around start and stop.
    EXPECT_GE(frames, 72);
    EXPECT_LE(frames, 78);
    EXPECT_NEAR(described.at("duration").get<double>(), 5.0, 0.2);
    EXPECT_EQ(described.at("sidecar").at("entries").get<std::int64_t>(), frames);

    const json sidecar = json::parse(std::ifstream(DayFolder() / "walk_1.tfs.json"));
    const auto& entries = sidecar.at("deviceInput");
    ASSERT_EQ(static_cast<std::int64_t>(entries.size()), frames);
    for (const auto& entry : entries) {
        ASSERT_TRUE(entry.contains("location")) << entry.dump();
        EXPECT_NEAR(entry["location"]["latitude"].get<double>(), 31.2304, 1e-4);
        EXPECT_NEAR(entry["location"]["longitude"].get<double>(), 121.4737, 1e-4);
    }
    // The same name again, the same day: refused, nothing new is made.
    const std::string refused = Tessel::Testing::UiDumpTexts(json::parse(std::ifstream(again)));
    EXPECT_NE(refused.find("文件已存在"), std::string::npos) << refused;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(DayFolder())) ++files;
    EXPECT_EQ(files, 2u);
}

TEST_F(RecordSceneCommandTest, WithoutLocationTheRefusalIsShownAndTheRecordingHasNoLocations) {
    const auto recording = folder.path() / "recording.json";
    const auto run = Run(RecordSteps("indoor", 1.0, recording));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json dump = json::parse(std::ifstream(recording));
    ASSERT_TRUE(dump.contains("overlay")) << dump.dump();
    EXPECT_NE(dump["overlay"].dump().find("Location permission not granted\\n请在系统应用设置中打开定位权限"),
              std::string::npos)
        << dump["overlay"].dump();
    const json sidecar = json::parse(std::ifstream(DayFolder() / "indoor.tfs.json"));
    ASSERT_FALSE(sidecar.at("deviceInput").empty());
    for (const auto& entry : sidecar.at("deviceInput")) EXPECT_FALSE(entry.contains("location")) << entry.dump();
}

}  // namespace
