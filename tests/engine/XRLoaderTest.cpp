// The XR loader: subsystems start in order before the AR scene and stop in reverse order once
// another scene has replaced it; a failing start stops what was started.
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/platform/XRLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::Engine {
namespace {

std::vector<std::string> events;

TEST(XRLoaderTest, StartsBeforeTheArSceneAndStopsAfterIt) {
    EngineScope engine;
    events.clear();
    XRLoader::Register({"camera", [] { events.push_back("start camera"); }, [] { events.push_back("stop camera"); }});
    XRLoader::Register(
        {"tracking", [] { events.push_back("start tracking"); }, [] { events.push_back("stop tracking"); }});
    XRLoader::Register({"camera", [] { events.push_back("again"); }, nullptr});  // ignored
    for (const char* scene : {"Menu", "AR"}) SceneManager::RegisterScene(scene, [] { GameObject::Create("Root"); });

    ASSERT_TRUE(XRLoader::InitializeLoader());
    EXPECT_TRUE(XRLoader::InitializeLoader());  // once
    EXPECT_EQ(XRLoader::runningSubsystems(), (std::vector<std::string>{"camera", "tracking"}));
    SceneManager::LoadScene("AR");
    FrameLoop::Run(3);
    EXPECT_TRUE(XRLoader::initialized());
    SceneManager::LoadScene("Menu");
    FrameLoop::Step();
    EXPECT_FALSE(XRLoader::initialized());
    EXPECT_EQ(events, (std::vector<std::string>{"start camera", "start tracking", "stop tracking", "stop camera"}));
    EXPECT_TRUE(XRLoader::runningSubsystems().empty());

    // A reset also stops them.
    events.clear();
    ASSERT_TRUE(XRLoader::InitializeLoader());
    Reset();
    EXPECT_FALSE(XRLoader::initialized());
    EXPECT_EQ(events.back(), "stop camera");
}

TEST(XRLoaderTest, AFailingStartStopsWhatWasStarted) {
    EngineScope engine;
    events.clear();
    XRLoader::Register(
        {"display", [] { events.push_back("start display"); }, [] { events.push_back("stop display"); }});
    XRLoader::Register({"broken", [] { throw std::runtime_error("no camera"); }, nullptr});
    EXPECT_FALSE(XRLoader::InitializeLoader());
    EXPECT_FALSE(XRLoader::initialized());
    // (Subsystems registered by an earlier test of this process start and stop around it too.)
    const auto started = std::find(events.begin(), events.end(), "start display");
    ASSERT_NE(started, events.end());
    EXPECT_NE(std::find(started, events.end(), "stop display"), events.end());
    EXPECT_TRUE(XRLoader::runningSubsystems().empty());
}

}  // namespace
}  // namespace Tessel::Engine
