// A toolbar in a scene without an event system still takes input: EnsureOne makes one, once.
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

TEST(EventSystemEnsureTest, MakesOneWithItsInputModuleOnlyWhenTheScenesHoldNone) {
    EngineScope engine;
    EventSystem::EnsureOne();
    ASSERT_EQ(GameObject::FindObjectsOfType<EventSystem>(true).size(), 1u);
    EXPECT_NE(GameObject::FindObjectOfType<EventSystem>(true)->GetComponent<StandaloneInputModule>(), nullptr);
    EventSystem::EnsureOne();
    EXPECT_EQ(GameObject::FindObjectsOfType<EventSystem>(true).size(), 1u);
}

TEST(EventSystemEnsureTest, AnInactiveEventSystemOfTheSceneCounts) {
    EngineScope engine;
    GameObject* own = GameObject::Create("OwnEvents");
    own->AddComponent<EventSystem>();
    own->SetActive(false);
    EventSystem::EnsureOne();
    EXPECT_EQ(GameObject::FindObjectsOfType<EventSystem>(true).size(), 1u);
}

}  // namespace
}  // namespace Tessel::Engine
