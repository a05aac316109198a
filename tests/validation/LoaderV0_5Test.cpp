/*
 * Loads version 0.5 documents, in which blocks are listed apart from the annotations, and checks
 * block placement, node creation, route linking and the errors that end a load. The helpers Block,
 * NodeIn and Relationship write JSON fragments, and Document joins them into the text that Decode
 * reads. A load places blocks first, then nodes, then routes, and the expected results depend on
 * that order. Tests read the outcome from the holder's hierarchy, from the requests recorded by
 * the fixture's makers and from the log.
 */
#include "validation/loaders/AnnotationLoaderV0_5.h"

#include "LoaderFixture.h"
#include "mapscene/LocationConverter.h"
#include "mapscene/MapSceneError.h"
#include "mapscene/NavPointGraphRoute.h"
#include "validation/loaders/AnnotationLoadError.h"

#include <fmt/format.h>

namespace Tessel::Vela::Validation::LoaderTest {
namespace {

using Tva::v0_5::Tva;

// The two locations differ by 0.001 degree of latitude alone. On a radius of 6378137 m that is
// 0.001 × π / 180 × 6378137 = 111.3195 m, the offset the placement tests expect.
const std::string Anchor = R"({"latitude":31.2304,"longitude":121.4737,"altitude":4})";
const std::string North = R"({"latitude":31.2314,"longitude":121.4737,"altitude":4})";  // 111.3 m north
const std::string BlockPose =
    R"({"position":{"x":10,"y":0,"z":5},"rotation":{"x":0,"y":0,"z":0,"w":1},"scale":{"x":1,"y":1,"z":1}})";

// The extra text is pasted straight after the transform, so it must be empty or begin with a
// comma, as in ",\"keepTransform\":true".
std::string Block(const char* id, const std::string& extra) {
    return fmt::format(R"({{"id":"{}","timestamp":"bt","transform":{}{}}})", id, BlockPose, extra);
}

std::string Document(const std::string& blocks, const std::string& annotations) {
    return fmt::format(R"({{"version":"0.5","generatedBy":"test","blocks":[{}],"annotations":[{}]}})", blocks,
                       annotations);
}

// The transform gives a position only, without rotation or scale. An empty extra leaves out the
// properties and so makes a nameless node; the default names it "N", which one test uses to find
// the object again.
std::string NodeIn(const char* id, const std::string& geometry, const std::string& parent,
                   const std::string& extra = R"(,"properties":{"name":"N"})") {
    return fmt::format(
        R"({{"type":"node","geometry":"{}","parent":{},"transform":{{"position":{{"x":1,"y":2,"z":3}}}},"id":"{}","timestamp":"nt"{}}})",
        geometry, parent, id, extra);
}

std::string OnBlock(const char* block) { return fmt::format(R"({{"type":"block","id":"{}","timestamp":"x"}})", block); }
std::string AtLocation(const std::string& location) {
    return fmt::format(R"({{"type":"world","location":{}}})", location);
}

// The separator is empty while the list is still empty, so members A and B become "A","B" with no
// leading comma. The properties must be a complete JSON object, because they are inserted as they
// are.
std::string Relationship(const char* id, const std::vector<const char*>& members, const std::string& properties) {
    std::string list;
    for (const char* member : members) list += fmt::format("{}\"{}\"", list.empty() ? "" : ",", member);
    return fmt::format(R"({{"type":"relationship","members":[{}],"id":"{}","timestamp":"rt","properties":{}}})", list,
                       id, properties);
}

class LoaderV0_5Test : public LoaderFixture {};

TEST_F(LoaderV0_5Test, BlocksArePlacedByTransformOrByLocation) {
    // The three blocks share one transform and differ in what else they carry: A has a location, B
    // has a location and keepTransform, C has neither. Any difference in their final poses
    // therefore comes from the placement rule.
    auto tva = Decode<Tva>(Document(Block(BlockA, ",\"location\":" + Anchor) + "," +
                                        Block(BlockB, ",\"location\":" + North + ",\"keepTransform\":true") + "," +
                                        Block(BlockC, ""),
                                    ""));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());

    // A: by location, so it anchors the root and its transform is not used.
    ASSERT_TRUE(holder->BlockRoot()->GetLocation().OnSome());
    EXPECT_NEAR(holder->BlockRoot()->GetLocation().Value().latitude, 31.2304, 1e-12);
    EXPECT_EQ(holder->GetBlock(BlockA)->transform()->localPosition(), glm::vec3(0.0f));
    // B: keepTransform wins over its location. C: no location, by transform (z flipped).
    EXPECT_EQ(holder->GetBlock(BlockB)->transform()->localPosition(), glm::vec3(10, 0, -5));
    EXPECT_EQ(holder->GetBlock(BlockC)->transform()->localPosition(), glm::vec3(10, 0, -5));
    EXPECT_EQ(holder->GetBlock(BlockA)->Info.Timestamp, "bt");
}

TEST_F(LoaderV0_5Test, SecondBlockByLocationIsPlacedRelativeToTheAnchor) {
    auto tva = Decode<Tva>(
        Document(Block(BlockA, ",\"location\":" + Anchor) + "," + Block(BlockB, ",\"location\":" + North), ""));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
    // Block B lies due north of the anchor, and the offset is expected on x with z near zero, so
    // north runs along the positive x axis of the root here. BlockPose would have given (10, 0,
    // -5), so the check also shows that the transform was not used.
    const glm::vec3 position = holder->GetBlock(BlockB)->transform()->localPosition();
    EXPECT_NEAR(position.x, 111.3195f, 1e-3f);
    EXPECT_NEAR(position.z, 0.0f, 1e-3f);
}

TEST_F(LoaderV0_5Test, NodesGetTheirInfoNameGeometryAndFeatureType) {
    // The first node carries a feature type and a non-ASCII name, which must pass through
    // unchanged. The second has neither, which covers the absent values.
    auto tva = Decode<Tva>(Document(
        Block(BlockA, ""),
        NodeIn(Node1, "cube", OnBlock(BlockA), R"(,"featureType":"navPointGraph","properties":{"name":"入口"})") + "," +
            NodeIn(Node2, "point", OnBlock(BlockA), "")));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());

    ASSERT_EQ(nodeRequests.size(), 2u);
    EXPECT_EQ(nodeRequests[0].name, "入口");
    EXPECT_EQ(nodeRequests[0].geometry, MapScene::GeometryType::Cube);
    EXPECT_EQ(nodeRequests[0].featureType, Optional<std::string>::CreateSome("navPointGraph"));
    EXPECT_EQ(nodeRequests[1].name, "");  // a nameless node is made with the empty name
    EXPECT_EQ(nodeRequests[1].geometry, MapScene::GeometryType::Point);
    EXPECT_TRUE(nodeRequests[1].featureType.OnNone());

    const auto nodes = PlacedNodes();
    ASSERT_EQ(nodes.size(), 2u);
    // Info is compared as a whole. Its timestamp is the node's own "nt", not the "x" written in
    // the parent reference or the "bt" of the block.
    const MapScene::AnnotationNodeInfo expected{.ID = Node1,
                                                .Timestamp = "nt",
                                                .Geometry = MapScene::GeometryType::Cube,
                                                .FeatureType = Optional<std::string>::CreateSome("navPointGraph")};
    EXPECT_EQ(nodes[0]->Info, expected);
    EXPECT_EQ(nodes[1]->Info.Geometry, MapScene::GeometryType::Point);
    EXPECT_EQ(nodes[0]->transform()->parent(), holder->GetBlock(BlockA)->transform());
    EXPECT_EQ(nodes[0]->transform()->localPosition(), glm::vec3(1, 2, -3));
    // A point stores its position only: identity rotation and unit scale after loading.
    EXPECT_EQ(nodes[1]->transform()->localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(nodes[1]->transform()->localScale(), glm::vec3(1.0f));
}

TEST_F(LoaderV0_5Test, OtherGeometriesAndUntypedAnnotationsAreSkippedSilently) {
    // Three annotations go in: a sphere, an entry with just an id and a timestamp, and a cube. The
    // cube comes last, so its presence shows that the two skipped entries did not end the load.
    auto tva =
        Decode<Tva>(Document(Block(BlockA, ""), NodeIn(Node1, "sphere", OnBlock(BlockA)) + R"(,{"id":")" + Node2 +
                                                    R"(","timestamp":"t"},)" + NodeIn(Node3, "cube", OnBlock(BlockA))));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes(), Routes());
    // The sphere is dropped before the maker is called, so no stray object is left behind for it.
    ASSERT_EQ(nodeRequests.size(), 1u);
    ASSERT_EQ(PlacedNodes().size(), 1u);
    EXPECT_EQ(PlacedNodes()[0]->Info.ID, Node3);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LoaderV0_5Test, WorldParentedNodeIsPlacedUnderTheRootByItsLocation) {
    // Block A is placed by location and so gives the root the location that a world parent is
    // measured from. Without such an anchor the same node makes the load throw, as a later test
    // checks.
    auto tva =
        Decode<Tva>(Document(Block(BlockA, ",\"location\":" + Anchor), NodeIn(Node1, "cube", AtLocation(North))));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
    const auto nodes = PlacedNodes();
    ASSERT_EQ(nodes.size(), 1u);
    // The node hangs directly under the root, not under block A, although A is what anchored it.
    // Its own position (1, 2, 3) is not used, since x is the full 111.3195 m.
    EXPECT_EQ(nodes[0]->transform()->parent(), holder->BlockRoot()->transform());
    EXPECT_NEAR(nodes[0]->transform()->localPosition().x, 111.3195f, 1e-3f);
    EXPECT_NEAR(nodes[0]->transform()->localPosition().z, 0.0f, 1e-3f);
}

TEST_F(LoaderV0_5Test, NodeWithoutParentStaysWhereTheMakerPutIt) {
    auto tva = Decode<Tva>(Document(Block(BlockA, ""), NodeIn(Node1, "cube", "null")));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
    ASSERT_EQ(nodeRequests.size(), 1u);
    EXPECT_TRUE(PlacedNodes().empty());
    // The object exists but is outside the holder's hierarchy, so it is looked up by the default
    // name from NodeIn. It gets no AnnotationNode component, which is why routes cannot refer to
    // it.
    Engine::GameObject* made = Engine::GameObject::Find("N");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform()->parent(), nullptr);
    EXPECT_EQ(made->GetComponent<MapScene::AnnotationNode>(), nullptr);
}

struct StoppingCase {
    const char* what;
    std::string failing;  // the annotation that stops the load
    bool sceneError;      // MapSceneError, else AnnotationLoadError
};

// Each case puts the failing annotation between two good nodes, so the number of placed nodes
// tells how far the load got.
TEST_F(LoaderV0_5Test, ErrorsStopTheLoadAndKeepWhatWasPlaced) {
    const std::vector<StoppingCase> cases = {
        {"block parent that is not held", NodeIn(Node2, "cube", OnBlock(BlockC)), true},
        {"world parent while the root has no location", NodeIn(Node2, "cube", AtLocation(North)), true},
        {"route with one member", Relationship(Route1, {Node1}, R"({"category":"route"})"), false},
    };
    for (const StoppingCase& stopping : cases) {
        SCOPED_TRACE(stopping.what);
        // A case must not see objects from the one before, so the scene is reset and a new holder
        // is made. The recorded node requests live in the fixture and are cleared by hand; the
        // route requests stay empty through the whole loop.
        Engine::Reset();
        holder = Engine::GameObject::Create("MapHolder")->AddComponent<MapScene::BlockHolder>();
        nodeRequests.clear();
        auto tva =
            Decode<Tva>(Document(Block(BlockA, ""), NodeIn(Node1, "cube", OnBlock(BlockA)) + "," + stopping.failing +
                                                        "," + NodeIn(Node3, "cube", OnBlock(BlockA))));
        if (stopping.sceneError) {
            EXPECT_THROW(AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes(), Routes()), MapScene::MapSceneError);
            // The failing node's object was never made; the nodes after it were not reached.
            EXPECT_EQ(nodeRequests.size(), 1u);
            ASSERT_EQ(PlacedNodes().size(), 1u);
            EXPECT_EQ(PlacedNodes()[0]->Info.ID, Node1);
        } else {
            // Routes come after every node, so the nodes are all placed.
            EXPECT_THROW(AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes(), Routes()), AnnotationLoadError);
            // The two are Node1 and Node3. The route stands between them in the document, yet
            // Node3 is still placed.
            EXPECT_EQ(PlacedNodes().size(), 2u);
        }
        EXPECT_TRUE(routeRequests.empty());
    }
}

class LoaderV0_5RouteTest : public LoaderV0_5Test {
protected:
    // The first node keeps the default name "N" and the second is named "M". Both are points in
    // block A, so a caller must include that block in its document.
    std::string TwoNodes() {
        return NodeIn(Node1, "point", OnBlock(BlockA)) + "," +
               NodeIn(Node2, "point", OnBlock(BlockA), R"(,"properties":{"name":"M"})");
    }
    std::vector<MapScene::NavPointGraphRoute*> PlacedRoutes() {
        return holder->gameObject()->GetComponentsInChildren<MapScene::NavPointGraphRoute>(true);
    }
};

TEST_F(LoaderV0_5RouteTest, RoutesLinkTheirFirstTwoMembers) {
    // Route1 lists a third member, Node3, that the document does not contain. The route is still
    // made, because members after the second are not looked up. Route2 names the same nodes in
    // reverse, which shows that member order decides Node1 and Node2.
    auto tva = Decode<Tva>(Document(
        Block(BlockA, ""), TwoNodes() + "," +
                               Relationship(Route1, {Node1, Node2, Node3}, R"({"category":"route","weight":3})") + "," +
                               Relationship(Route2, {Node2, Node1}, R"({"category":"route","isDirected":false})")));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes(), Routes());

    EXPECT_EQ(routeRequests, (std::vector<bool>{true, false}));  // isDirected is true when absent
    const auto routes = PlacedRoutes();
    ASSERT_EQ(routes.size(), 2u);
    const auto nodes = PlacedNodes();
    EXPECT_EQ(routes[0]->Info.ID, Route1);
    EXPECT_EQ(routes[0]->Info.Node1.Get(), nodes[0]);
    EXPECT_EQ(routes[0]->Info.Node2.Get(), nodes[1]);
    EXPECT_TRUE(routes[0]->Info.IsDirected);
    // The document gives this route a weight of 3, so the false flag and the zero show that the
    // value was left out, not that it was missing from the input.
    EXPECT_FALSE(routes[0]->Info.HasWeight);  // weights are not loaded
    EXPECT_EQ(routes[0]->Info.Weight, 0.0f);
    EXPECT_EQ(routes[1]->Info.Node1.Get(), nodes[1]);
    EXPECT_FALSE(routes[1]->Info.IsDirected);
    EXPECT_EQ(routes[1]->gameObject()->name(), "UnDirectedRoute");
}

TEST_F(LoaderV0_5RouteTest, RouteToSomethingThatIsNotAPlacedNodeIsLost) {
    // Three relationships, none of which yields a route. Route2 has another category and is passed
    // over without a warning. Route1 names Route2, which is a relationship and not a node. The
    // last one starts with Node3, which was made but has no parent.
    auto tva = Decode<Tva>(Document(
        Block(BlockA, ""),
        TwoNodes() + "," + Relationship(Route2, {Node1, Node2}, R"({"category":"network"})") + "," +
            Relationship(Route1, {Node1, Route2}, R"({"category":"route"})") + "," +
            NodeIn(Node3, "cube", "null")  // made, but not placed: not a node of the root
            + "," + Relationship("66666666-0000-0000-0000-000000000006", {Node3, Node1}, R"({"category":"route"})")));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes(), Routes());

    // Both ends are resolved before the route maker is called, so a lost route leaves no object.
    // The warnings come in document order.
    EXPECT_TRUE(routeRequests.empty());
    EXPECT_TRUE(PlacedRoutes().empty());
    std::vector<Engine::LogLine> expected = {
        {Engine::LogLevel::Warning, fmt::format("lost route {}", Route1)},
        {Engine::LogLevel::Warning, "lost route 66666666-0000-0000-0000-000000000006"}};
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(LoaderV0_5RouteTest, WithoutARouteMakerNodesArePlacedAndRoutesAreNot) {
    // The route has one member, which would throw AnnotationLoadError if a route maker were
    // passed, as the stopping cases show.
    auto tva = Decode<Tva>(
        Document(Block(BlockA, ""), TwoNodes() + "," + Relationship(Route1, {Node1}, R"({"category":"route"})")));
    // Not even the malformed route is looked at.
    EXPECT_NO_THROW(AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes()));
    EXPECT_EQ(PlacedNodes().size(), 2u);
    EXPECT_TRUE(PlacedRoutes().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LoaderV0_5RouteTest, RouteUsesTheFirstNodeOfADuplicatedId) {
    // The copy of Node1 in block B is written first in the document, so the check on block A tells
    // document order apart from hierarchy order. The blocks are listed as A, then B, and that
    // fixes the hierarchy.
    auto tva =
        Decode<Tva>(Document(Block(BlockA, "") + "," + Block(BlockB, ""),
                             NodeIn(Node1, "point", OnBlock(BlockB)) + "," + NodeIn(Node1, "point", OnBlock(BlockA)) +
                                 "," + NodeIn(Node2, "point", OnBlock(BlockA)) + "," +
                                 Relationship(Route1, {Node1, Node2}, R"({"category":"route"})")));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes(), Routes());
    const auto routes = PlacedRoutes();
    ASSERT_EQ(routes.size(), 1u);
    // Hierarchy order: block A's children come before block B's.
    EXPECT_EQ(routes[0]->Info.Node1->transform()->parent(), holder->GetBlock(BlockA)->transform());
}

// Blocks are held by id, so the second load finds block A again. Nodes are not matched by id: each
// load makes its own, giving two nodes with the same id.
TEST_F(LoaderV0_5Test, LoadingTwiceMakesASecondSetOfObjectsOnSharedBlocks) {
    auto tva = Decode<Tva>(Document(Block(BlockA, ""), NodeIn(Node1, "cube", OnBlock(BlockA))));
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
    AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
    EXPECT_EQ(holder->Blocks().size(), 1u);
    EXPECT_EQ(PlacedNodes().size(), 2u);
}

}  // namespace
}  // namespace Tessel::Vela::Validation::LoaderTest
