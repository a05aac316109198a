// The AR validation scene's top panel: the message line holds three lines inside its panel (a
// recording's message carries the file's whole path) and none of the panel's parts covers another.
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "localize/Config.h"
#include "scenes/ToolboxScenes.h"
#include "shell/controllers/SceneLoader.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace Tessel::Engine;

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

TEST(ValidationArLayout, TheMessageLineHoldsThreeLinesInsideItsPanelAndCoversNothing) {
    Log::SetEchoToStandardError(false);
    Tessel::Testing::TemporaryFolder folder;
    EngineScope engine;
    Application::SetPersistentDataPath(folder.path() / "data");
    Tessel::Vela::Validation::Config::ResetInstance();
    Tessel::Vela::Toolbox::Scenes::RegisterToolboxScenes(Tessel::Vela::Service::NetworkSettings::Defaults(),
                                                         Tessel::Vela::Toolbox::Scenes::DesktopFrameSource::Synthetic);
    Screen::SetSize(540, 960);
    Tessel::Vela::Toolbox::SceneLoader::LoadValidationToolAR();
    FrameLoop::Step();
    FrameLoop::Step();
    GameObject* top = GameObject::Find("TopPanel");
    ASSERT_NE(top, nullptr);
    GameObject* panel = top->FindChild("Text2Panel", true);
    ASSERT_NE(panel, nullptr);
    const Text* message = panel->GetComponentInChildren<Text>(true);
    ASSERT_NE(message, nullptr);
    const Rect text = message->gameObject()->GetComponent<RectTransform>()->CanvasRect();
    const Rect back = panel->GetComponent<RectTransform>()->CanvasRect();
    // Three lines at the window's line height (1.2 of the size), inside the panel.
    EXPECT_GE(text.height, 3 * 1.2f * static_cast<float>(message->fontSize));
    EXPECT_GE(text.yMin(), back.yMin());
    EXPECT_LE(text.yMax(), back.yMax());
    EXPECT_GE(text.xMin(), back.xMin());
    EXPECT_LE(text.xMax(), back.xMax());
    for (const char* name :
         {"StatusBackground", "BackButton", "OcclusionPanel", "RecordingStatus", "DiagnosticsOverlay"}) {
        GameObject* other = top->FindChild(name, true);
        ASSERT_NE(other, nullptr) << name;
        EXPECT_FALSE(Overlap(back, other->GetComponent<RectTransform>()->CanvasRect())) << name;
    }
    Tessel::Vela::Validation::Config::ResetInstance();
    Log::SetEchoToStandardError(true);
}

// The session's overlay (which frame source the scene fell back to, or that there is none) is shown
// right when the scene opens: it keeps the middle fifth of the view clear, as the answer panels do, in
// portrait and in landscape windows, and holds four lines of its text.
TEST(ValidationArLayout, TheOverlayStripKeepsTheMiddleFifthOfTheViewClear) {
    Log::SetEchoToStandardError(false);
    Tessel::Testing::TemporaryFolder folder;
    for (const auto& [width, height] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{960, 540}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        EngineScope engine;
        Application::SetPersistentDataPath(folder.path() / "data");
        Tessel::Vela::Validation::Config::ResetInstance();
        Tessel::Vela::Toolbox::Scenes::RegisterToolboxScenes(
            Tessel::Vela::Service::NetworkSettings::Defaults(),
            Tessel::Vela::Toolbox::Scenes::DesktopFrameSource::Synthetic);
        Screen::SetSize(width, height);
        Tessel::Vela::Toolbox::SceneLoader::LoadValidationToolAR();
        FrameLoop::Step();
        FrameLoop::Step();
        GameObject* strip = GameObject::Find("DiagnosticsOverlay");
        ASSERT_NE(strip, nullptr);
        const Rect area = strip->GetComponent<RectTransform>()->ScreenRect();
        const float screenWidth = static_cast<float>(Screen::width());
        EXPECT_GE(area.xMin(), 0.0f);
        EXPECT_LE(area.xMax(), screenWidth);
        EXPECT_TRUE(area.xMax() <= 0.4f * screenWidth || area.xMin() >= 0.6f * screenWidth)
            << area.xMin() << " to " << area.xMax() << " of " << screenWidth;
        const Text* label = strip->GetComponentInChildren<Text>(true);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->gameObject()->GetComponent<RectTransform>()->CanvasRect().height,
                  4 * 1.2f * static_cast<float>(label->fontSize));
        Tessel::Vela::Validation::Config::ResetInstance();
    }
    Log::SetEchoToStandardError(true);
}

}  // namespace
