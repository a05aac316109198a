// Prefabs: every instantiation builds a fresh hierarchy under the given parent.
#include "CoreRecorder.h"

#include "engine/scene/FrameLoop.h"
#include "engine/scene/Prefab.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

using Testing::Recorder;

class PrefabTest : public ::testing::Test, public Testing::EngineTest {};

// The builder runs once per Instantiate, so every copy gets its own root and Label. It attaches
// the root to the given parent itself, unlike the loose template further down.
Prefab RowTemplate() {
    return Prefab("Row", [](GameObject* parent) {
        GameObject* root = GameObject::Create("Row", parent);
        root->SetActive(false);  // templates sit inactive until used
        root->transform()->SetLocalPosition({0, -1, 0});
        // The Recorder sits on the child, so it is enabled but not active until the root is
        // activated.
        GameObject::Create("Label", root)->AddComponent<Recorder>("label");
        return root;
    });
}

TEST_F(PrefabTest, EachInstanceIsAFreshHierarchyUnderTheParentWithItsLocalPose) {
    GameObject* list = GameObject::Create("List");
    list->transform()->SetPosition({10, 0, 0});
    const Prefab row = RowTemplate();
    GameObject* first = row.Instantiate(list);
    GameObject* second = row.Instantiate(list);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), list);
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(second->transform()->GetSiblingIndex(), 1);
    // The local offset (0, -1, 0) is applied under the list at (10, 0, 0), giving (10, -1, 0).
    EXPECT_EQ(first->transform()->position(), glm::vec3(10, -1, 0));
    // Both roots are still inactive here, hence the true argument; the lookup under the activated
    // first copy does without it.
    EXPECT_NE(first->FindChild("Label", true), second->FindChild("Label", true));
    first->SetActive(true);
    EXPECT_TRUE(first->FindChild("Label")->GetComponent<Recorder>()->isActiveAndEnabled());
    EXPECT_FALSE(second->FindChild("Label", true)->GetComponent<Recorder>()->isActiveAndEnabled());
    // InstantiateWith looks at the root alone, so the Recorder on Label does not count.
    EXPECT_EQ(row.InstantiateWith<Recorder>(list), nullptr);  // the root carries no Recorder
}

TEST_F(PrefabTest, RootBuiltElsewhereIsMovedUnderTheParentKeepingItsLocalPose) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({0, 0, 5});
    // This builder ignores the parent it is given, which leaves the attaching to Instantiate.
    const Prefab loose("Loose", [](GameObject*) {
        GameObject* root = GameObject::Create("Loose");
        root->transform()->SetLocalPosition({1, 0, 0});
        return root;
    });
    GameObject* copy = loose.Instantiate(parent);
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->transform()->localPosition(), glm::vec3(1, 0, 0));
    // Keeping the local pose gives (0, 0, 5) + (1, 0, 0) = (1, 0, 5). Keeping the world pose would
    // have left the copy at (1, 0, 0).
    EXPECT_EQ(copy->transform()->position(), glm::vec3(1, 0, 5));
}

using PrefabDeathTest = PrefabTest;

TEST_F(PrefabDeathTest, InstantiatingAnUnsetTemplateIsRefused) {
    // The threadsafe style runs the death test in a freshly started copy of the test program
    // instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Prefab unset;
    EXPECT_FALSE(unset.valid());
    EXPECT_DEATH(unset.Instantiate(), "unset template");
}

}  // namespace
}  // namespace Tessel::Engine
