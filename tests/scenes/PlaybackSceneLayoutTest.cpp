// The desk replay's screen laid out in the smallest window the desktop opens (960 x 540) and in a
// large one: every text is big enough to read, inside the window, and no two texts of the bar or of
// the walk picture share a place.
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framestream/record/SyntheticFrameStream.h"
#include "localize/Config.h"
#include "scenes/PlaybackScene.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine;

// A label of the screen's own (not the caption of a button, toggle or field, which lies on its control).
bool OnItsOwn(const GameObject& object) {
    for (const GameObject* at = object.parent(); at; at = at->parent()) {
        if (at->GetComponent<Selectable>()) return false;
    }
    return true;
}

std::string PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* at = object.parent(); at; at = at->parent()) path = at->name() + "/" + path;
    return path;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

TEST(PlaybackSceneLayout, TextsAreLegibleInTheWindowAndApartInTheSmallestWindowAndInALargeOne) {
    Log::SetEchoToStandardError(false);
    Tessel::Testing::TemporaryFolder folder;
    Tessel::AR::Synth::SyntheticOptions options;
    options.width = 64;
    options.height = 48;
    options.seconds = 1.0;
    options.framesPerSecond = 5;
    options.renderThreads = 1;
    const auto recording = folder.path() / "walk.tfs";
    Tessel::Vela::Validation::Data::SyntheticFrameStream::Write(recording, options);
    const struct {
        int width, height;
        float smallestBarText;  // pixels
    } windows[] = {{960, 540, 13.0f}, {1920, 1080, 26.0f}};
    for (const auto& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
        EngineScope engine;
        Application::SetPlatform(RuntimePlatform::LinuxEditor);
        Application::SetPersistentDataPath(folder.path() / "data");
        Tessel::Vela::Validation::Config::ResetInstance();
        Screen::SetSize(window.width, window.height);
        Tessel::Vela::Toolbox::Scenes::PlaybackSceneSettings settings;
        settings.recording = recording.string();
        Tessel::Vela::Toolbox::Scenes::BuildPlaybackScene(settings);
        FrameLoop::Step();
        FrameLoop::Step();
        // The slot tooltip shows while the pointer is on a slot's button: laid out as when shown.
        GameObject* bar = GameObject::Find("TFSPlaybackToolbar");
        ASSERT_NE(bar, nullptr);
        GameObject* tooltip = bar->FindChild("SlotTooltip", true);
        ASSERT_NE(tooltip, nullptr);
        tooltip->SetActive(true);

        const Rect screen{0, 0, static_cast<float>(window.width), static_cast<float>(window.height)};
        std::vector<std::pair<const GameObject*, Rect>> labels;  // the bar's and the walk picture's own
        std::size_t checked = 0;
        for (const char* root : {"TFSPlaybackToolbar", "LocalizeToolbar"}) {
            GameObject* canvas = GameObject::Find(root);
            ASSERT_NE(canvas, nullptr) << root;
            const float pixelsPerUnit = canvas->GetComponent<Canvas>()->scaleFactor();
            for (const Text* text : canvas->GetComponentsInChildren<Text>(false)) {
                const GameObject& object = *text->gameObject();
                // The timeline's text only holds its marks: the summary has a text of its own.
                if (object.name() == "Timeline") continue;
                const Rect placed = object.GetComponent<RectTransform>()->ScreenRect();
                const float pixels = static_cast<float>(text->fontSize) * pixelsPerUnit;
                ++checked;
                // The desk replay's own texts at least 13 pixels in the smallest window; the answer
                // texts of the localize panels, which hold many lines, at least 12.
                const float least = std::string(root) == "TFSPlaybackToolbar" ? window.smallestBarText
                                                                              : window.smallestBarText * 12 / 13;
                EXPECT_GE(pixels + 1e-3f, least) << PathOf(object) << " is " << pixels << " pixels";
                EXPECT_GE(placed.xMin(), screen.xMin() - 0.5f) << PathOf(object);
                EXPECT_LE(placed.xMax(), screen.xMax() + 0.5f) << PathOf(object);
                EXPECT_GE(placed.yMin(), screen.yMin() - 0.5f) << PathOf(object);
                EXPECT_LE(placed.yMax(), screen.yMax() + 0.5f) << PathOf(object);
                if (std::string(root) == "TFSPlaybackToolbar" && OnItsOwn(object)) labels.emplace_back(&object, placed);
            }
        }
        EXPECT_GT(checked, 20u);
        for (std::size_t a = 0; a < labels.size(); ++a) {
            for (std::size_t b = a + 1; b < labels.size(); ++b) {
                EXPECT_FALSE(Overlap(labels[a].second, labels[b].second))
                    << PathOf(*labels[a].first) << " and " << PathOf(*labels[b].first) << " overlap";
            }
        }
    }
    Tessel::Vela::Validation::Config::ResetInstance();
    Log::SetEchoToStandardError(true);
}

}  // namespace
