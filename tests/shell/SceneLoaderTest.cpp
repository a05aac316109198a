// SceneLoader: every loader opens its scene by name and replaces what was open; static state stays.
// The scenes here are stand-ins registered under the app's names, so the loader is tested alone.
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneManager.h"
#include "shell/controllers/SceneLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Tessel::Engine;
using Tessel::Vela::Toolbox::SceneLoader;

// Static state of the process, as session state is: a scene load must leave it alone.
int staticCounter = 0;

class Probe : public Component {};

struct LoaderCase {
    const char* label;
    std::function<void()> load;
    std::string scene;
};

class SceneLoading : public ::testing::TestWithParam<LoaderCase> {};

void RegisterStandInScenes() {
    for (const char* name : {"VelaToolBoxMenu", "FrameStreamRecordTool", "FrameStreamRecordTool_Nreal",
                             "FrameStreamRecordTool_Rokid", "ValidationTool", "ValidationToolAR"}) {
        SceneManager::RegisterScene(name, [] { GameObject::Create("Canvas"); });
    }
}

TEST_P(SceneLoading, ReplacesTheOldSceneAndKeepsStaticState) {
    EngineScope engine;
    RegisterStandInScenes();
    ASSERT_TRUE(SceneManager::LoadScene("VelaToolBoxMenu"));
    FrameLoop::Step();
    Ref<Probe> probe = GameObject::Create("Probe")->AddComponent<Probe>();
    Ref<GameObject> oldCanvas = GameObject::Find("Canvas");
    ASSERT_TRUE(oldCanvas);
    staticCounter = 41;

    GetParam().load();
    FrameLoop::Step();

    EXPECT_EQ(SceneManager::ActiveSceneName(), GetParam().scene);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(oldCanvas);
    EXPECT_NE(GameObject::Find("Canvas"), nullptr);
    EXPECT_EQ(GameObject::FindObjectsOfType<Probe>(true).size(), 0u);
    EXPECT_EQ(staticCounter, 41);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLoader, SceneLoading,
    ::testing::Values(
        LoaderCase{"Menu", SceneLoader::LoadVelaBoxMenu, "VelaToolBoxMenu"},
        LoaderCase{"Phone", SceneLoader::LoadFrameStreamRecordToolMenu, "FrameStreamRecordTool"},
        LoaderCase{"Nreal", SceneLoader::LoadNrealFrameStreamRecordToolMenu, "FrameStreamRecordTool_Nreal"},
        LoaderCase{"Rokid", SceneLoader::LoadRokidFrameStreamRecordToolMenu, "FrameStreamRecordTool_Rokid"},
        LoaderCase{"ValidationMenu", SceneLoader::LoadValidationToolMenu, "ValidationTool"},
        LoaderCase{"ValidationAR", SceneLoader::LoadValidationToolAR, "ValidationToolAR"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
