// The menu, the validation forms and the record scene are laid out for a portrait screen; turned to
// landscape (a landscape window, a phone on its side) every text of every view still lies inside the
// screen: the back button, the title, a message tip and the record toolbar's start and stop included.
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "localize/Config.h"
#include "scenes/ToolboxScenes.h"
#include "shell/controllers/SceneLoader.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tessel::Engine;

std::string PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* at = object.parent(); at; at = at->parent()) path = at->name() + "/" + path;
    return path;
}

// Rows of a scrolled list may lie outside the screen: the list scrolls to them.
bool InAScrolledList(const GameObject& object) {
    for (const GameObject* at = object.parent(); at; at = at->parent()) {
        if (at->GetComponent<ScrollRect>()) return true;
    }
    return false;
}

TEST(PortraitFormsLayout, EveryTextOfTheMenuAndTheValidationFormsLiesInsideTheScreenInEitherShape) {
    Log::SetEchoToStandardError(false);
    Tessel::Testing::TemporaryFolder folder;
    const struct { int width, height; } screens[] = {{540, 960}, {960, 540}, {1920, 1080}, {2400, 1080}};
    for (const auto& size : screens) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        EngineScope engine;
        Application::SetPlatform(RuntimePlatform::LinuxEditor);
        Application::SetPersistentDataPath(folder.path() / "data");
        Tessel::Vela::Validation::Config::ResetInstance();
        Tessel::Vela::Toolbox::Scenes::RegisterToolboxScenes(Tessel::Vela::Service::NetworkSettings::Defaults());
        for (void (*load)() : {Tessel::Vela::Toolbox::SceneLoader::LoadVelaBoxMenu,
                               Tessel::Vela::Toolbox::SceneLoader::LoadValidationToolMenu,
                               Tessel::Vela::Toolbox::SceneLoader::LoadFrameStreamRecordToolMenu}) {
            load();
            FrameLoop::Step();
            Screen::SetSize(size.width, size.height);
            FrameLoop::Step();
            const Rect screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
            std::size_t checked = 0;
            for (const char* name : {"Canvas", "TFSRecordToolbar"}) {
                GameObject* canvas = GameObject::Find(name);
                if (!canvas) continue;  // the record toolbar is the record scene's only
                // Hidden views too (the profile, the lists, the question, the message tip): each is shown
                // in its turn where it is laid out now.
                for (const Text* text : canvas->GetComponentsInChildren<Text>(true)) {
                    const GameObject& object = *text->gameObject();
                    if (InAScrolledList(object)) continue;
                    const Rect placed = object.GetComponent<RectTransform>()->ScreenRect();
                    ++checked;
                    EXPECT_GE(placed.xMin(), screen.xMin() - 0.5f) << PathOf(object);
                    EXPECT_LE(placed.xMax(), screen.xMax() + 0.5f) << PathOf(object);
                    EXPECT_GE(placed.yMin(), screen.yMin() - 0.5f) << PathOf(object);
                    EXPECT_LE(placed.yMax(), screen.yMax() + 0.5f) << PathOf(object);
                }
            }
            EXPECT_GT(checked, 3u);
        }
    }
    Tessel::Vela::Validation::Config::ResetInstance();
    Log::SetEchoToStandardError(true);
}

}  // namespace
