// The menu scene's buttons open their tools, and each tool leads back to the menu.
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/ToolboxScenes.h"
#include "shell/controllers/SceneLoader.h"

#include <gtest/gtest.h>

#include <tuple>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Tessel::Engine;
using Tessel::Vela::Toolbox::SceneLoader;
namespace Scenes = Tessel::Vela::Toolbox::Scenes;

// Gives null both when no object has this name and when the object has no Button, so callers check
// the result before they click.
Button* ButtonNamed(const std::string& name) {
    GameObject* object = GameObject::Find(name);
    return object ? object->GetComponent<Button>() : nullptr;
}

// Each of the shell's loaders opens a scene the toolbox registers.
TEST(ToolboxScenes, EveryLoaderOpensARegisteredScene) {
    EngineScope engine;
    Scenes::RegisterToolboxScenes(Tessel::Vela::Service::NetworkSettings::Defaults());
    // Pairs each loader, held as a plain function pointer, with the scene name it must activate. A
    // loader added to the shell needs a line here to be covered.
    const std::vector<std::pair<void (*)(), std::string>> loaders{
        {SceneLoader::LoadVelaBoxMenu, "VelaToolBoxMenu"},
        {SceneLoader::LoadFrameStreamRecordToolMenu, "FrameStreamRecordTool"},
        {SceneLoader::LoadNrealFrameStreamRecordToolMenu, "FrameStreamRecordTool_Nreal"},
        {SceneLoader::LoadRokidFrameStreamRecordToolMenu, "FrameStreamRecordTool_Rokid"},
        {SceneLoader::LoadValidationToolMenu, "ValidationTool"},
        {SceneLoader::LoadValidationToolAR, "ValidationToolAR"},
    };
    for (const auto& [load, scene] : loaders) {
        load();
        // The load is checked after a frame step, not straight after the call.
        FrameLoop::Step();
        EXPECT_EQ(SceneManager::ActiveSceneName(), scene);
        // The active name alone would not show that the scene built its content; the canvas does.
        EXPECT_NE(GameObject::Find("Canvas"), nullptr) << scene;
    }
}

TEST(MenuScene, ButtonsLoadTheirToolsAndTheToolsLeadBack) {
    EngineScope engine;
    Scenes::RegisterToolboxScenes(Tessel::Vela::Service::NetworkSettings::Defaults());
    // The validation tool opens on its sign-in.
    const std::vector<std::tuple<std::string, std::string, std::string>> presses{
        {"ValidationButton", "ValidationTool", "LoginView"},
    };
    for (const auto& [buttonName, scene, shown] : presses) {
        SceneLoader::LoadVelaBoxMenu();
        // The first step brings the menu up, the second gives its components a frame to start
        // before the button is pressed.
        FrameLoop::Step();
        FrameLoop::Step();
        Button* button = ButtonNamed(buttonName);
        ASSERT_NE(button, nullptr) << buttonName;
        // Click reports whether the press was taken. Stopping here keeps a dead button from
        // showing up later as a wrong scene.
        ASSERT_TRUE(button->Click());
        FrameLoop::Step();
        EXPECT_EQ(SceneManager::ActiveSceneName(), scene);
        EXPECT_NE(GameObject::Find(shown), nullptr) << scene;
        // Stops the test before the next line would use a null pointer.
        ASSERT_NE(ButtonNamed("MenuButton"), nullptr);
        ButtonNamed("MenuButton")->Click();
        FrameLoop::Step();
        // Ending in the menu is checked per entry, so each tool's way back is covered as entries
        // are added.
        EXPECT_EQ(SceneManager::ActiveSceneName(), "VelaToolBoxMenu");
    }
}

}  // namespace
