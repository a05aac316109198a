#include "mapscene/AnnotationNode.h"

#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/MapSceneError.h"
#include "mapscene/NavPointGraphRoute.h"

#include <gtest/gtest.h>

namespace Tessel::MapScene {
namespace {

using Engine::GameObject;

// The order of the members matters: the engine scope has to be up before the initialiser of holder
// creates a GameObject.
class AnnotationNodeTest : public ::testing::Test {
protected:
    Engine::EngineScope engine;
    BlockHolder* holder = GameObject::Create("Map")->AddComponent<BlockHolder>();
};

TEST_F(AnnotationNodeTest, SetupParentsUnderTheBlockWithTheLocalPose) {
    LocalTransform blockPose;
    blockPose.position = {10, 0, 0};
    BlockController* block = holder->Hold({.ID = "b"}, blockPose);
    GameObject* object = GameObject::Create("Door");
    // Setup has to replace this placement. If the world position were kept while parenting, the
    // local pose compared below would not match.
    object->transform()->SetPosition({100, 100, 100});  // the maker's placement does not matter
    LocalTransform pose;
    pose.position = {1, 2, 3};
    pose.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    pose.scale = {0.5f, 0.5f, 0.5f};
    const AnnotationNodeInfo info{.ID = "n1",
                                  .Timestamp = "ts",
                                  .Geometry = GeometryType::Point,
                                  .FeatureType = Optional<std::string>::CreateSome("navPointGraph")};

    AnnotationNode* node = AnnotationNode::Setup(object, block, info, pose);

    EXPECT_EQ(node->gameObject(), object);
    EXPECT_EQ(node->Info, info);
    EXPECT_EQ(object->transform()->parent(), block->transform());
    EXPECT_EQ(LocalTransform::Of(*object->transform()), pose);
    // The world position adds the block's offset to the node's own: 10 + 1 = 11 along x.
    EXPECT_NEAR(object->transform()->position().x, 11.0f, 1e-5f);
    // The single component is the AnnotationNode that Setup added.
    EXPECT_EQ(object->components().size(), 1u);  // no geometry of the library's own
}

TEST_F(AnnotationNodeTest, SetupTwiceReusesTheComponent) {
    BlockController* block = holder->Hold({.ID = "b"}, LocalTransform{});
    GameObject* object = GameObject::Create("Door");
    // A second Setup on the same object must update the node it finds. Both calls return one
    // pointer, and the info of the later call wins.
    AnnotationNode* first = AnnotationNode::Setup(object, block, {.ID = "n1"}, LocalTransform{});
    AnnotationNode* second = AnnotationNode::Setup(object, block, {.ID = "n2"}, LocalTransform{});
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->Info.ID, "n2");
}

TEST_F(AnnotationNodeTest, GeographicSetupTakesThePositionFromTheLocation) {
    BlockRootController* root = holder->BlockRoot();
    // Setup with a location measures from the root's location, so that has to be set first. The
    // next test shows the refusal without it.
    root->SetLocation(Location{31.2304, 121.4737, 4});
    GameObject* object = GameObject::Create("Sign");
    LocalTransform pose;
    pose.position = {99, 99, 99};  // replaced by the geographic offset
    pose.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
    pose.scale = {2, 3, 4};

    // The root is at latitude 31.2304 and altitude 4, the node at 31.2314 and 6. The 0.001 degree
    // north becomes about 111.32 on x, the altitude difference becomes 2 on y, and the equal
    // longitudes leave z at 0. Rotation and scale still come from the pose.
    AnnotationNode::Setup(object, root, {.ID = "w"}, pose, Location{31.2314, 121.4737, 6});

    EXPECT_EQ(object->transform()->parent(), root->transform());
    const glm::vec3 position = object->transform()->localPosition();
    EXPECT_NEAR(position.x, 111.319543f, 1e-3f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-3f);
    EXPECT_EQ(object->transform()->localRotation(), pose.rotation);
    EXPECT_EQ(object->transform()->localScale(), pose.scale);
}

TEST_F(AnnotationNodeTest, GeographicSetupNeedsARootLocation) {
    GameObject* object = GameObject::Create("Sign");
    // The root has no location here. Setup must fail before it touches the object, so the checks
    // below find neither a component nor a parent.
    EXPECT_THROW(AnnotationNode::Setup(object, holder->BlockRoot(), {.ID = "w"}, LocalTransform{}, Location{1, 2, 3}),
                 MapSceneError);
    EXPECT_EQ(object->GetComponent<AnnotationNode>(), nullptr);
    EXPECT_EQ(object->transform()->parent(), nullptr);
}

TEST_F(AnnotationNodeTest, RootListsEveryNodeInHierarchyOrderInactiveOnesIncluded) {
    BlockController* blockA = holder->Hold({.ID = "a"}, LocalTransform{});
    BlockController* blockB = holder->Hold({.ID = "b"}, LocalTransform{});
    // Nodes are created alternately in the two blocks, so creation order (a1, b1, a2) differs from
    // hierarchy order and the list cannot pass by accident.
    auto place = [](const char* id, BlockController* block) {
        return AnnotationNode::Setup(GameObject::Create(id), block, {.ID = id}, LocalTransform{});
    };
    AnnotationNode* a1 = place("a1", blockA);
    AnnotationNode* b1 = place("b1", blockB);
    AnnotationNode* a2 = place("a2", blockA);
    // A node nested below another node comes right after its parent.
    AnnotationNode* nested =
        AnnotationNode::Setup(GameObject::Create("nested"), blockA, {.ID = "nested"}, LocalTransform{});
    // Setup only places a node directly under a block, so the nesting is done afterwards by moving
    // it below a1.
    nested->transform()->SetParent(a1->transform(), false);
    // Covers both ways to be inactive: a2 is switched off itself, while b1 is switched off through
    // its block.
    a2->gameObject()->SetActive(false);
    blockB->gameObject()->SetActive(false);

    EXPECT_EQ(holder->BlockRoot()->AnnotationNodes(), (std::vector<AnnotationNode*>{a1, nested, a2, b1}));
}

TEST_F(AnnotationNodeTest, RouteIsDrawnBetweenItsNodesAndFollowsThem) {
    BlockController* block = holder->Hold({.ID = "b"}, LocalTransform{});
    LocalTransform at1, at2;
    at1.position = {0, 0, 0};
    at2.position = {0, 0, 4};
    AnnotationNode* n1 = AnnotationNode::Setup(GameObject::Create("n1"), block, {.ID = "n1"}, at1);
    AnnotationNode* n2 = AnnotationNode::Setup(GameObject::Create("n2"), block, {.ID = "n2"}, at2);
    GameObject* object = GameObject::Create("Route");

    // The route takes its place from the nodes alone. It hangs under the block root rather than
    // the nodes' block, starts at Node1, and its z scale is the distance between the nodes, here
    // 4.
    NavPointGraphRoute* route =
        NavPointGraphRoute::Setup(object, {.ID = "r", .Node1 = n1, .Node2 = n2, .IsDirected = false});

    EXPECT_EQ(route->Info.ID, "r");
    EXPECT_FALSE(route->Info.IsDirected);
    EXPECT_FALSE(route->Info.HasWeight);
    EXPECT_EQ(object->transform()->parent(), holder->BlockRoot()->transform());
    EXPECT_NEAR(glm::distance(object->transform()->position(), glm::vec3(0, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(object->transform()->localScale().z, 4.0f, 1e-5f);
    // The far end of a unit-length shape along +z reaches the second node.
    EXPECT_NEAR(glm::distance(object->transform()->TransformPoint({0, 0, 1}), glm::vec3(0, 0, 4)), 0.0f, 1e-4f);

    // Nothing tells the route about the move; the frame step has to pick it up. The second node
    // now lies 3 along x, so the route must turn from +z to +x as well as shrink from 4 to 3.
    n2->transform()->SetLocalPosition({3, 0, 0});
    Engine::FrameLoop::Step();
    EXPECT_NEAR(object->transform()->localScale().z, 3.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(object->transform()->TransformPoint({0, 0, 1}), glm::vec3(3, 0, 0)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace Tessel::MapScene
