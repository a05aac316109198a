/*
 * Loads toolbox scenes through the loader functions and checks what a change of scene destroys and
 * what it leaves alone, then goes from the menu to two of the tools and back by clicking buttons.
 * Both tests open an engine scope and register the scenes before loading one, and both step the
 * frame loop after a load or a click before they look at the active scene. The parameterised test
 * takes its loader and the expected scene name from the table instantiated after it.
 */
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "scenes/ToolboxScenes.h"
#include "shell/SceneLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine;
using Tessel::Vela::Toolbox::SceneLoader;
namespace Scenes = Tessel::Vela::Toolbox::Scenes;

// Static state of the process, as session state is: a scene load must leave it alone.
int staticCounter = 0;

class Probe : public Component {};

struct LoaderCase {
    const char* label;
    std::function<void()> load;
    std::string scene;
};

class SceneLoading : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(SceneLoading, ReplacesTheOldSceneAndKeepsStaticState) {
    EngineScope engine;
    Scenes::RegisterToolboxScenes();
    ASSERT_TRUE(SceneManager::LoadScene("VelaToolBoxMenu"));
    FrameLoop::Step();
    // Held as Ref rather than as raw pointers: the handles must outlive the objects and test false
    // once the old scene is destroyed.
    Ref<Probe> probe = GameObject::Create("Probe")->AddComponent<Probe>();
    Ref<GameObject> oldCanvas = GameObject::Find("Canvas");
    ASSERT_TRUE(oldCanvas);
    // Any value other than the initial 0 would do: a load that set static state afresh would bring
    // the 0 back.
    staticCounter = 41;

    GetParam().load();
    FrameLoop::Step();

    EXPECT_EQ(SceneManager::ActiveSceneName(), GetParam().scene);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(oldCanvas);
    EXPECT_EQ(GameObject::FindObjectsOfType<Probe>(true).size(), 0u);
    EXPECT_EQ(staticCounter, 41);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLoader, SceneLoading,
    ::testing::Values(LoaderCase{"Menu", SceneLoader::LoadVelaBoxMenu, "VelaToolBoxMenu"},
                      LoaderCase{"Phone", SceneLoader::LoadFrameStreamRecordToolMenu, "FrameStreamRecordTool"},
                      LoaderCase{"Nreal", SceneLoader::LoadNrealFrameStreamRecordToolMenu,
                                 "FrameStreamRecordTool_Nreal"},
                      LoaderCase{"Rokid", SceneLoader::LoadRokidFrameStreamRecordToolMenu,
                                 "FrameStreamRecordTool_Rokid"},
                      LoaderCase{"ValidationMenu", SceneLoader::LoadValidationToolMenu, "ValidationTool"},
                      LoaderCase{"ValidationAR", SceneLoader::LoadValidationToolAR, "ValidationToolAR"}),
    [](const auto& info) { return std::string(info.param.label); });

// A missing object gives null instead of a null dereference, so the caller can assert with the
// button's name.
Button* ButtonNamed(const std::string& name) {
    GameObject* object = GameObject::Find(name);
    return object ? object->GetComponent<Button>() : nullptr;
}

TEST(MenuScene, ButtonsLoadTheirToolsAndTheToolsLeadBack) {
    EngineScope engine;
    Scenes::RegisterToolboxScenes();
    const std::vector<std::pair<std::string, std::string>> presses{
        {"FrameStreamRecordButton", "FrameStreamRecordTool"},
        {"ValidationButton", "ValidationTool"},
    };
    for (const auto& [buttonName, scene] : presses) {
        SceneLoader::LoadVelaBoxMenu();
        FrameLoop::Step();
        // One step is enough to change the scene, as the test above relies on; this second one
        // gives the menu a further frame before its buttons are looked up.
        FrameLoop::Step();
        Button* button = ButtonNamed(buttonName);
        ASSERT_NE(button, nullptr) << buttonName;
        ASSERT_TRUE(button->Click());
        FrameLoop::Step();
        EXPECT_EQ(SceneManager::ActiveSceneName(), scene);
        GameObject* message = GameObject::Find("Message");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetComponent<Text>()->text(), Scenes::UnavailableToolText);
        ASSERT_NE(ButtonNamed("MenuButton"), nullptr);
        ButtonNamed("MenuButton")->Click();
        FrameLoop::Step();
        EXPECT_EQ(SceneManager::ActiveSceneName(), "VelaToolBoxMenu");
    }
}

}  // namespace
