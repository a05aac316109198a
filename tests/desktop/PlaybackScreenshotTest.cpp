// The desk replay in its window on a private Xvfb display: a synthetic walk localized against
// vela-localcloud with its results saved, replayed by `vela-toolbox play` with the map's tile, and
// pictured at two mesh opacities and with the mesh switched off — as a map builder compares them.
#include "XvfbDisplay.h"

#include "engine/render/Texture2D.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/PictureFile.h"
#include "support/RecordFixtures.h"
#include "support/UiDumpTexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Tessel::Engine::Color32;
using Tessel::Engine::Texture2D;
using Tessel::Testing::RunToolboxCommand;

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Tile = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb";

// Mean difference per channel of two pictures over the rows from `top` (fraction of the height from
// the top) down to `bottom`, the 3D view above the playback bar.
double MeanDifference(const Texture2D& a, const Texture2D& b, float top, float bottom) {
    if (a.width() != b.width() || a.height() != b.height()) return 1e9;
    double sum = 0;
    std::size_t count = 0;
    for (int y = static_cast<int>((1 - bottom) * a.height()); y < static_cast<int>((1 - top) * a.height()); ++y) {
        for (int x = a.width() / 2; x < a.width(); ++x) {  // right of the answer text
            const Color32 p = a.GetPixel32(x, y);
            const Color32 q = b.GetPixel32(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            count += 3;
        }
    }
    return count ? sum / static_cast<double>(count) : 0;
}

class PlaybackScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        const auto world = folder.path() / "world";
        std::filesystem::copy(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld(), world,
                              std::filesystem::copy_options::recursive);
        const auto synth =
            RunToolboxCommand({"tfs", "synth", "--out", (folder.path() / "walk.tfs").string(), "--seconds", "2",
                               "--fps", "5", "--size", "320x240", "--world", world.string(), "--app-id", Lobby});
        ASSERT_EQ(synth.exitStatus, 0) << synth.err;
        Tessel::Vela::Testing::LocalCloudProcess::Options options;
        options.World = world;
        Tessel::Vela::Testing::LocalCloudProcess cloud(options);
        const auto network = folder.path() / "network.json";
        std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
        const auto localize =
            RunToolboxCommand({"localize", (folder.path() / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby,
                               "--network", network.string(), "--results", (folder.path() / "results").string()},
                              "vela-demo\n");
        ASSERT_EQ(localize.exitStatus, 0) << localize.err;
    }

    // Where a run keeps its pictures: VELA_SCREENSHOT_DIR when set (to look at them), else the test's folder.
    std::filesystem::path Picture(const std::string& name) const {
        const char* keep = std::getenv("VELA_SCREENSHOT_DIR");
        return (keep ? std::filesystem::path(keep) : folder.path()) / name;
    }

    Tessel::Testing::TemporaryFolder folder;
};

TEST_F(PlaybackScreenshotTest, TheMeshOverlayShowsAtTheChosenOpacityBesideTheAnswer) {
    const auto steps = folder.path() / "steps.jsonl";
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    std::ofstream(steps) << "{\"waitText\": \"" << bar << "PlayerTime\", \"contains\": \"playing\"}\n"
                         << "{\"waitText\": \"" << bar << "AnswerError\", \"contains\": \" cm, \"}\n"
                         << "{\"click\": \"" << bar << "Buttons/Pause\"}\n"
                         << "{\"slide\": \"" << bar << "TVMAlpha\", \"to\": 0.3}\n"
                         << "{\"wait\": {\"frames\": 2}}\n"
                         << "{\"screenshot\": \"" << Picture("playback-mesh-30.png").string() << "\"}\n"
                         << "{\"slide\": \"" << bar << "TVMAlpha\", \"to\": 0.8}\n"
                         << "{\"wait\": {\"frames\": 2}}\n"
                         << "{\"screenshot\": \"" << Picture("playback-mesh-80.png").string() << "\"}\n"
                         << "{\"click\": \"" << bar << "TvmControl\"}\n"
                         << "{\"wait\": {\"frames\": 2}}\n"
                         << "{\"screenshot\": \"" << Picture("playback-mesh-off.png").string() << "\"}\n"
                         << "{\"dump\": \"" << (folder.path() / "dump.json").string() << "\"}\n";
    const auto run =
        RunToolboxCommand({"--data-dir", (folder.path() / "data").string(), "--ui-script", steps.string(), "play",
                           (folder.path() / "walk.tfs").string(), "--results", (folder.path() / "results").string(),
                           "--tile", (folder.path() / "world" / "tiles" / Tile).string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const Texture2D faint = Tessel::Testing::LoadPictureFile(Picture("playback-mesh-30.png"));
    const Texture2D strong = Tessel::Testing::LoadPictureFile(Picture("playback-mesh-80.png"));
    const Texture2D off = Tessel::Testing::LoadPictureFile(Picture("playback-mesh-off.png"));
    // The same paused frame each time: only the mesh differs. The faint mesh lets more of the camera
    // image through than the strong one, and both change what the image alone shows.
    const double faintFromImage = MeanDifference(faint, off, 0.15f, 0.6f);
    const double strongFromImage = MeanDifference(strong, off, 0.15f, 0.6f);
    EXPECT_GT(faintFromImage, 1.0);
    EXPECT_GT(strongFromImage, 2.0 * faintFromImage);

    const std::string texts = Tessel::Testing::UiDumpTexts(json::parse(std::ifstream(folder.path() / "dump.json")));
    EXPECT_NE(texts.find("Status: Found"), std::string::npos) << texts;  // the replayed answer's text
    EXPECT_NE(texts.find("Name: Atrium"), std::string::npos) << texts;
    EXPECT_NE(texts.find("pose error "), std::string::npos) << texts;
    EXPECT_NE(texts.find(" cm, "), std::string::npos) << texts;  // a measured error, not "pose error -"
}

}  // namespace
