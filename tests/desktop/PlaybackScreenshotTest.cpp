// The desk replay in its window on a private Xvfb display: a synthetic walk localized against
// vela-localcloud with its results saved, replayed by `vela-toolbox play` with the map's tile, and
// pictured at two mesh opacities and with the mesh switched off — as a map builder compares them.
#include "LocalizedWalkFixture.h"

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

using PlaybackScreenshotTest = Tessel::Testing::LocalizedWalkTest;

TEST_F(PlaybackScreenshotTest, TheMeshOverlayShowsAtTheChosenOpacityBesideTheAnswer) {
    const auto steps = folder.path() / "steps.jsonl";
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    std::ofstream(steps) << "{\"waitText\": \"" << bar << "PlayerTime\", \"contains\": \"播放中\"}\n"
                         << "{\"waitText\": \"" << bar << "AnswerError\", \"contains\": \" cm，\"}\n"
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
    const auto run = RunToolboxCommand({"--data-dir", (folder.path() / "data").string(), "--ui-script", steps.string(),
                                        "play", recording().string(), "--results", results().string(), "--tile",
                                        (world() / "tiles" / Tile).string()});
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
    EXPECT_NE(texts.find("位姿误差 "), std::string::npos) << texts;
    EXPECT_NE(texts.find(" cm，"), std::string::npos) << texts;  // a measured error, not "pose error -"
}

}  // namespace
