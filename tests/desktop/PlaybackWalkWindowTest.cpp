// The desk replay's walk seen from above, in its window on a private Xvfb display: a synthetic walk
// localized against vela-localcloud with its results saved, replayed by `vela-toolbox play --world`:
// the picture shows the answers in their colours beside the block's tags, and says what it shows.
#include "LocalizedWalkFixture.h"

#include "engine/render/Texture2D.h"
#include "localize/WalkPicture.h"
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
#include <string>

namespace {

using nlohmann::json;
using Tessel::Engine::Color32;
using Tessel::Engine::Texture2D;
using Tessel::Testing::RunToolboxCommand;

// Pixels of about this colour in the picture's part of the window (right of the middle, above the bar).
std::size_t PixelsNear(const Texture2D& picture, Color32 colour) {
    std::size_t count = 0;
    for (int y = picture.height() * 30 / 100; y < picture.height() * 95 / 100; ++y) {
        for (int x = picture.width() / 2; x < picture.width(); ++x) {
            const Color32 p = picture.GetPixel32(x, y);
            if (std::abs(p.r - colour.r) + std::abs(p.g - colour.g) + std::abs(p.b - colour.b) < 24) ++count;
        }
    }
    return count;
}

using PlaybackWalkWindowTest = Tessel::Testing::LocalizedWalkTest;

TEST_F(PlaybackWalkWindowTest, TheWalkFromAboveShowsTheAnswersInTheirColoursBesideTheTags) {
    const auto steps = folder.path() / "steps.jsonl";
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    std::ofstream(steps) << "{\"waitText\": \"" << bar << "TimelineSummary\", \"contains\": \"已回放 3\"}\n"
                         << "{\"click\": \"" << bar << "Buttons/Pause\"}\n"
                         << "{\"wait\": {\"frames\": 2}}\n"
                         << "{\"screenshot\": \"" << Picture("playback-walk.png").string() << "\"}\n"
                         << "{\"dump\": \"" << (folder.path() / "dump.json").string() << "\"}\n";
    const auto run =
        RunToolboxCommand({"--data-dir", (folder.path() / "data").string(), "--ui-script", steps.string(), "play",
                           recording().string(), "--results", results().string(), "--world", world().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const std::string texts = Tessel::Testing::UiDumpTexts(json::parse(std::ifstream(folder.path() / "dump.json")));
    EXPECT_NE(texts.find("行走路径（俯视，北向上）"), std::string::npos) << texts;
    EXPECT_NE(texts.find("个 Found"), std::string::npos) << texts;

    const Texture2D shot = Tessel::Testing::LoadPictureFile(Picture("playback-walk.png"));
    using Tessel::Vela::Validation::WalkPicture;
    // The replayed Found answers are dots in one of the Found colours (green, amber or red by error).
    std::size_t found = 0;
    for (const double cm : {0.1, 2.0, 10.0}) {
        found +=
            PixelsNear(shot, WalkPicture::ColourOf(Tessel::AR::VelaTrackerLocalizationStatus::Found, cm).ToColor32());
    }
    EXPECT_GT(found, 15u) << Picture("playback-walk.png");
    // The tags are white strokes along the room's walls.
    EXPECT_GT(PixelsNear(shot, {242, 242, 242, 255}), 100u) << Picture("playback-walk.png");
}

}  // namespace
