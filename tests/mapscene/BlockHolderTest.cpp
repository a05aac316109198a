#include "mapscene/BlockHolder.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "mapscene/LocationConverter.h"
#include "mapscene/MapSceneError.h"

#include <gtest/gtest.h>

namespace Tessel::MapScene {
namespace {

using Engine::GameObject;

constexpr float Tolerance = 1e-4f;

// The engine scope is declared first because creating the "Map" object for holder needs a running
// engine.
class BlockHolderTest : public ::testing::Test {
protected:
    Engine::EngineScope engine;
    BlockHolder* holder = GameObject::Create("Map")->AddComponent<BlockHolder>();
};

TEST_F(BlockHolderTest, HoldCreatesOneBlockPerIdUnderTheRoot) {
    LocalTransform pose;
    pose.position = {1, 2, 3};
    BlockController* first = holder->Hold({.ID = "a", .Timestamp = "t1"}, pose);
    // The same ID with a new timestamp and a default pose: the block itself must be kept and only
    // its contents replaced, so pointers that callers already have stay valid.
    BlockController* again = holder->Hold({.ID = "a", .Timestamp = "t2"}, LocalTransform{});
    BlockController* other = holder->Hold({.ID = "b", .Timestamp = "t3"}, LocalTransform{});

    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(holder->Blocks(), (std::vector<BlockController*>{first, other}));
    EXPECT_EQ(first->transform()->parent(), holder->BlockRoot()->transform());
    EXPECT_EQ(holder->BlockRoot()->transform()->parent(), holder->transform());
    // The second hold replaced the info and reset the pose.
    EXPECT_EQ(first->Info.Timestamp, "t2");
    EXPECT_EQ(first->transform()->localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(first->gameObject()->name(), "a");
}

TEST_F(BlockHolderTest, HoldSetsTheWholeLocalPose) {
    LocalTransform pose;
    pose.position = {1, -2, 3};
    pose.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    pose.scale = {2, 2, 2};
    BlockController* block = holder->Hold({.ID = "a"}, pose);
    EXPECT_EQ(LocalTransform::Of(*block->transform()), pose);
}

TEST_F(BlockHolderTest, GetBlockFindsHeldBlocksAndRefusesOthers) {
    BlockController* block = holder->Hold({.ID = "a"}, LocalTransform{});
    EXPECT_EQ(holder->GetBlock("a"), block);
    // The two lookups differ in how they report a missing ID: FindBlock returns null, GetBlock
    // throws.
    EXPECT_EQ(holder->FindBlock("zzz"), nullptr);
    EXPECT_THROW((void)holder->GetBlock("zzz"), MapSceneError);
}

TEST_F(BlockHolderTest, DestroyedBlockCountsAsNotHeld) {
    BlockController* block = holder->Hold({.ID = "a"}, LocalTransform{});
    // The block is gone as soon as this returns, without a frame step, and its pointer must not be
    // used again. The holder has to notice that on the next lookup, and Hold must then make a new
    // block for the same ID instead of returning the old one.
    Engine::DestroyImmediate(block->gameObject());
    EXPECT_THROW((void)holder->GetBlock("a"), MapSceneError);
    BlockController* fresh = holder->Hold({.ID = "a"}, LocalTransform{});
    EXPECT_EQ(holder->GetBlock("a"), fresh);
    EXPECT_EQ(holder->Blocks().size(), 1u);
}

TEST_F(BlockHolderTest, FirstBlockHeldByLocationAnchorsTheRoot) {
    const Location here{31.2304, 121.4737, 4};
    // With no location on the root yet, the block's location becomes the root's, so the block
    // itself stays at the origin.
    BlockController* block = holder->Hold({.ID = "a"}, here);
    ASSERT_TRUE(holder->BlockRoot()->GetLocation().OnSome());
    EXPECT_EQ(holder->BlockRoot()->GetLocation().Value(), here);
    EXPECT_EQ(block->transform()->localPosition(), glm::vec3(0.0f));
}

TEST_F(BlockHolderTest, LaterBlocksArePlacedByTheirOffsetFromTheRoot) {
    const Location anchor{31.2304, 121.4737, 4};
    const Location north{31.2314, 121.4737, 7};  // 111.3 m north, 3 m up
    holder->Hold({.ID = "a"}, anchor);
    // Measured from the anchor, 0.001 degree of latitude gives about 111.32 on x and the altitudes
    // give 7 - 4 = 3 on y. The longitudes are equal, so z is 0.
    BlockController* second = holder->Hold({.ID = "b"}, north);
    const glm::vec3 position = second->transform()->localPosition();
    EXPECT_NEAR(position.x, 111.319543f, 1e-3f);
    EXPECT_NEAR(position.y, 3.0f, Tolerance);
    EXPECT_NEAR(position.z, 0.0f, 1e-3f);
    EXPECT_EQ(holder->BlockRoot()->GetLocation().Value(), anchor);  // the anchor stays
}

TEST_F(BlockHolderTest, RootAnchoredFromAMovedBlockLiesAtTheBlocksOffset) {
    // A block already held 20 m east of the root origin, then placed by location: the root's location
    // is 20 m west of the block's.
    LocalTransform east;
    east.position = {0, 0, -20};
    holder->Hold({.ID = "a"}, east);
    const Location blockLocation{10, 20, 5};
    // The ID is already held, so this hold does not move the block: it keeps z = -20, and the
    // root's location is worked out backwards from it. Taking the block's location for the root,
    // as for a block at the origin, would be 20 m off.
    BlockController* block = holder->Hold({.ID = "a"}, blockLocation);
    ASSERT_TRUE(holder->BlockRoot()->GetLocation().OnSome());
    const glm::dvec3 rootToBlock = LocationConverter::Offset(holder->BlockRoot()->GetLocation().Value(), blockLocation);
    // Measured from the root the other way round, great circles converge by a few micrometres.
    EXPECT_NEAR(rootToBlock.x, 0.0, 1e-4);
    EXPECT_NEAR(rootToBlock.y, 0.0, 1e-9);
    EXPECT_NEAR(rootToBlock.z, -20.0, 1e-4);
    EXPECT_EQ(block->transform()->localPosition(), glm::vec3(0, 0, -20));
}

}  // namespace
}  // namespace Tessel::MapScene
