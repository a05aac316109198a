// Transforms: world pose through parents, re-parenting with and without keeping the world pose,
// sibling order, the changed mark, Euler angles and look-at.
#include "CoreRecorder.h"

#include "engine/scene/Engine.h"
#include "base/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <functional>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using Testing::Recorder;

// Absolute tolerance for each compared component, wide enough for float rounding after angles have
// passed through sines, cosines and quaternions.
constexpr float Tolerance = 1e-4f;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// Both arguments must be unit quaternions. Their dot product is then the cosine of half the angle
// between the rotations, so the tolerance of 1e-4 accepts a difference of about 1.6 degrees.
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, Tolerance);  // q and -q are the same rotation
}

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// Starts each test with one root and one child under it. Base classes are constructed before
// members, so whatever EngineTest sets up is in place when the first Create runs. The members
// depend on each other in declaration order: the child needs the parent, and the two transforms
// need their objects.
class TransformTest : public ::testing::Test, public Testing::EngineTest {
protected:
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    Transform* p = parent->transform();
    Transform* c = child->transform();
};

TEST_F(TransformTest, WorldPoseComposesThroughTheParents) {
    p->SetLocalPosition({1, 0, 0});
    p->SetLocalRotation(Yaw(90));  // +z turns to +x
    p->SetLocalScale({2, 2, 2});
    c->SetLocalPosition({0, 0, 1});
    c->SetLocalRotation(Yaw(90));
    // Scale, rotation and translation apply in that order: (0,0,1) is scaled to (0,0,2), turned to
    // (2,0,0) and moved by (1,0,0) to (3,0,0).
    ExpectNear(c->position(), {3, 0, 0});
    ExpectSameRotation(c->rotation(), Yaw(180));
    ExpectNear(c->forward(), {0, 0, -1});
    ExpectNear(c->lossyScale(), {2, 2, 2});
    ExpectNear(p->InverseTransformPoint(c->position()), {0, 0, 1});
    // A direction ignores the parent's scale of 2, so the result keeps length 1.
    ExpectNear(p->TransformDirection({0, 0, 1}), {1, 0, 0});

    // The inverse order applies: minus the parent's position gives (0,0,-4), turning back by 90
    // degrees gives (4,0,0), and dividing by the scale of 2 gives (2,0,0).
    c->SetPosition({1, 0, -4});  // world → local through the parent
    ExpectNear(c->localPosition(), {2, 0, 0});
    ExpectNear(c->position(), {1, 0, -4});
    c->SetRotation(Yaw(0));
    ExpectSameRotation(c->localRotation(), Yaw(-90));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalPose) {
    GameObject* other = GameObject::Create("Other");
    Transform* o = other->transform();
    o->SetPositionAndRotation({0, 5, 0}, Yaw(90));
    c->SetLocalPosition({1, 2, 3});
    c->SetLocalRotation(Yaw(30));

    // Keeping the world pose means the local pose must be recomputed against the new parent, here
    // to position (-3,-3,1) and a yaw of -60 degrees.
    c->SetParent(o, true);
    ExpectNear(c->position(), {1, 2, 3});
    ExpectSameRotation(c->rotation(), Yaw(30));
    EXPECT_EQ(child->parent(), other);
    EXPECT_EQ(parent->childCount(), 0);

    // Without keeping the world pose, the local values worked out under the previous parent stay
    // as they are, so the object jumps in the world.
    c->SetParent(p, false);
    ExpectNear(c->localPosition(), o->InverseTransformPoint({1, 2, 3}));
    ExpectNear(c->position(), c->localPosition());  // the parent is at the origin

    c->SetParent(nullptr);
    EXPECT_EQ(child->parent(), nullptr);
    // For a transform without a parent, root() is the transform itself, not null.
    EXPECT_EQ(c->root(), c);
}

TEST_F(TransformTest, SetParentUnderAnInactiveParentDisablesTheComponents) {
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    child->AddComponent<Testing::Recorder>("c");
    // Drops what adding the component has recorded, so that the journal holds just the callbacks
    // caused by re-parenting.
    Testing::Journal::Clear();
    c->SetParent(hidden->transform());
    EXPECT_FALSE(child->activeInHierarchy());
    c->SetParent(p);
    EXPECT_TRUE(child->activeInHierarchy());
    // The child's own active flag is not touched. Each move changes its effective state once and
    // gives one callback.
    EXPECT_THAT(Testing::Journal::Take(), ElementsAre("c:OnDisable", "c:OnEnable"));
}

TEST_F(TransformTest, ATransformHasAnIdOfItsOwnAndItsReferenceEmptiesWithItsObject) {
    GameObject* object = GameObject::Create("Anchor");
    auto* recorder = object->AddComponent<Recorder>("anchor");
    EXPECT_NE(object->transform()->GetInstanceID(), object->GetInstanceID());
    EXPECT_NE(object->transform()->GetInstanceID(), recorder->GetInstanceID());
    EXPECT_NE(object->GetInstanceID(), recorder->GetInstanceID());
    Ref<Transform> viaDestroy = object->transform();
    DestroyImmediate(object);
    EXPECT_FALSE(viaDestroy);
    // An object the teardown releases without OnDestroy (each OnDestroy here creates the next) too.
    Ref<Transform> latest;
    // The function captures itself by reference, so every destroyed recorder leaves a new live one
    // and a teardown that waits for no objects to remain would not end. Both captured locals must
    // outlive the callbacks, hence Reset() has to run inside this scope.
    std::function<void(Recorder&)> respawn = [&](Recorder&) {
        GameObject* next = GameObject::Create("Phoenix");
        latest = next->transform();
        next->AddComponent<Recorder>("phoenix")->onDestroy = respawn;
    };
    GameObject::Create("Phoenix")->AddComponent<Recorder>("phoenix")->onDestroy = respawn;
    // Has to exist before Reset(), because the warning is logged during the teardown.
    LogCapture log;
    Reset();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "released without OnDestroy"));
    EXPECT_FALSE(latest);
}

TEST_F(TransformTest, SiblingIndexOrdersChildrenAndClamps) {
    GameObject* second = GameObject::Create("Second", parent);
    GameObject* third = GameObject::Create("Third", parent);
    EXPECT_EQ(third->transform()->GetSiblingIndex(), 2);
    // The order before this call is child, second, third. Moving an object shifts the others
    // without changing their relative order.
    third->transform()->SetSiblingIndex(0);
    EXPECT_THAT(parent->children(), ElementsAre(third, child, second));
    // With three children the highest index is 2, so 99 means the last place.
    child->transform()->SetSiblingIndex(99);
    EXPECT_THAT(parent->children(), ElementsAre(third, second, child));
    child->transform()->SetAsFirstSibling();
    EXPECT_THAT(parent->children(), ElementsAre(child, third, second));
    EXPECT_EQ(p->GetChild(1), third->transform());
    // Roots have a sibling order too.
    GameObject* root2 = GameObject::Create("Root2");
    root2->transform()->SetSiblingIndex(0);
    EXPECT_EQ(GameObject::RootObjects().front(), root2);
}

TEST_F(TransformTest, ChangedMarkIsSetOnTheSubtreeOfAMovedTransform) {
    // Clears marks left by earlier changes, so that the checks below see the effect of one move.
    p->hasChanged = false;
    c->hasChanged = false;
    c->SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(c->hasChanged);
    // The mark travels down to descendants and not up to the parent.
    EXPECT_FALSE(p->hasChanged);
    c->hasChanged = false;
    // The child's local values do not change here, but its world pose does, and that is enough to
    // mark it.
    p->SetLocalRotation(Yaw(10));
    EXPECT_TRUE(p->hasChanged);
    EXPECT_TRUE(c->hasChanged);
}

TEST_F(TransformTest, FindWalksNamePathsThroughInactiveChildren) {
    GameObject* leaf = GameObject::Create("Leaf", child);
    child->SetActive(false);
    EXPECT_EQ(p->Find("Child/Leaf"), leaf->transform());
    EXPECT_EQ(p->Find("Leaf"), nullptr);  // direct children only per segment
    EXPECT_EQ(p->Find("Child/Missing"), nullptr);
    // Unlike a segment of Find, IsChildOf looks through more than one level: the leaf is a
    // grandchild of the parent.
    EXPECT_TRUE(leaf->transform()->IsChildOf(p));
    EXPECT_FALSE(p->IsChildOf(leaf->transform()));
}

struct EulerCase {
    glm::vec3 degrees;
};

class EulerTest : public ::testing::TestWithParam<EulerCase>, public Testing::EngineTest {};

TEST_P(EulerTest, EulerAnglesRoundTripAndApplyZThenXThenY) {
    GameObject* object = GameObject::Create("Object");
    Transform* t = object->transform();
    const glm::vec3 degrees = GetParam().degrees;
    t->SetLocalEulerAngles(degrees);
    // A quaternion product acts on a vector from right to left, so z is written last to be applied
    // first.
    const glm::quat expected = Yaw(degrees.y) * glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0)) *
                               glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
    ExpectSameRotation(t->localRotation(), expected);
    // The angles are compared through the rotation they produce, because different triples can
    // describe the same one. For example, -30 has to come back in the range from 0 up to 360, and
    // at x = 90 the y and z turns share an axis, so the split between them is not unique.
    const glm::vec3 back = t->localEulerAngles();
    GameObject* again = GameObject::Create("Again");
    again->transform()->SetLocalEulerAngles(back);
    ExpectSameRotation(again->transform()->localRotation(), expected);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(back[axis], 0.0f);
        EXPECT_LT(back[axis], 360.0f);
    }
}

// Covers no turn, each axis alone, mixed and negative angles, and x at 90 and -90 degrees, where
// reading angles back is ambiguous.
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest,
                         ::testing::Values(EulerCase{{0, 0, 0}}, EulerCase{{30, 0, 0}}, EulerCase{{0, 45, 0}},
                                           EulerCase{{0, 0, 60}}, EulerCase{{10, 20, 30}}, EulerCase{{-30, 200, 15}},
                                           EulerCase{{90, 30, 0}}, EulerCase{{-90, 0, 45}}));

TEST_F(TransformTest, LookAtTurnsForwardTowardsTheTarget) {
    c->SetPosition({1, 1, 1});
    c->LookAt({4, 5, 1});
    // The target is a world point, so the direction is (4,5,1) - (1,1,1) = (3,4,0), or (0.6, 0.8,
    // 0) after normalizing.
    ExpectNear(c->forward(), glm::normalize(glm::vec3(3, 4, 0)));
    // Checking forward alone would let an upside-down result pass.
    EXPECT_GT(c->up().y, 0.0f);
    // The direction is parallel to world up here, so up cannot fix the roll and a cross product of
    // the two would be zero.
    c->LookAt({1, 10, 1});  // straight up: still a valid rotation
    ExpectNear(c->forward(), {0, 1, 0});
}

using TransformDeathTest = TransformTest;

TEST_F(TransformDeathTest, ParentingUnderADescendantIsRefused) {
    // This style runs the test again from the start in a fresh process instead of continuing in a
    // forked copy, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Accepting this parent would make a cycle, and a walk towards the root would not end.
    EXPECT_DEATH(p->SetParent(c), "own descendant");
}

}  // namespace
}  // namespace Tessel::Engine
