#include "validation/loaders/AnnotationLoaderV0_3.h"

#include "LoaderFixture.h"
#include "mapscene/MapSceneError.h"

#include <fmt/format.h>

namespace Tessel::Vela::Validation::LoaderTest {
namespace {

using Tva::v0_3::Tva;

// Doubled braces are literal ones for fmt. The annotations go in as raw JSON, separated by commas,
// and an empty string gives an empty list. Only the first block has a location, so both forms are
// decoded.
std::string Document(const std::string& annotations) {
    return fmt::format(R"({{"version":"0.3","blocks":[
        {{"id":"{}","timestamp":"ta","location":{{"latitude":1,"longitude":2,"altitude":3}}}},
        {{"id":"{}","timestamp":"tb"}}],"annotations":[{}]}})",
                       BlockA, BlockB, annotations);
}

// Parent and transform are inserted without quotes, so the text null becomes a JSON null. The name
// is not escaped and must not contain quotes or backslashes.
std::string Box(const char* id, const std::string& name, const std::string& parent, const std::string& transform) {
    return fmt::format(R"({{"id":"{}","name":"{}","timestamp":"t","geometry":"cube","parent":{},"transform":{}}})", id,
                       name, parent, transform);
}

// The timestamp differs from those of the document's blocks, and the box is still expected under
// its block: the id alone decides.
std::string BlockParentOf(const char* block) {
    return fmt::format(R"({{"type":"block","id":"{}","timestamp":"x"}})", block);
}

const std::string WorldParent = R"({"type":"world","location":{"latitude":1,"longitude":2,"altitude":3}})";
const std::string Pose =
    R"({"position":{"x":1,"y":2,"z":3},"rotation":{"x":0.1,"y":0.1,"z":0.7,"w":0.7},"scale":{"x":2,"y":3,"z":4}})";

class LoaderV0_3Test : public LoaderFixture {};

TEST_F(LoaderV0_3Test, PlacesBlockParentedBoxesUnderTheirBlocksWithTheSceneTransform) {
    auto tva = Decode<Tva>(Document(Box(Node1, "Door", BlockParentOf(BlockB), Pose)));
    AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes());

    ASSERT_EQ(boxNames, std::vector<std::string>{"Door"});
    const auto nodes = PlacedNodes();
    ASSERT_EQ(nodes.size(), 1u);
    Engine::GameObject* object = nodes[0]->gameObject();
    EXPECT_EQ(object->name(), "Door");  // named after the annotation, whatever the maker chose
    EXPECT_EQ(nodes[0]->Info.ID, Node1);
    EXPECT_EQ(nodes[0]->Info.Timestamp, "");  // 0.3 nodes carry only their id
    EXPECT_EQ(object->transform()->parent(), holder->GetBlock(BlockB)->transform());
    // Right-handed document → left-handed scene: z of the position and x, y of the rotation flip.
    EXPECT_EQ(object->transform()->localPosition(), glm::vec3(1, 2, -3));
    const glm::quat rotation = object->transform()->localRotation();
    EXPECT_FLOAT_EQ(rotation.x, -0.1f);
    EXPECT_FLOAT_EQ(rotation.y, -0.1f);
    EXPECT_FLOAT_EQ(rotation.z, 0.7f);
    EXPECT_FLOAT_EQ(rotation.w, 0.7f);
    EXPECT_EQ(object->transform()->localScale(), glm::vec3(2, 3, 4));
}

TEST_F(LoaderV0_3Test, HoldsEveryBlockWithTheIdentityIgnoringLocations) {
    auto tva = Decode<Tva>(Document(""));
    AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes());
    const auto blocks = holder->Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->Info.ID, BlockA);
    EXPECT_EQ(blocks[0]->Info.Timestamp, "ta");
    EXPECT_TRUE(blocks[0]->Info.Name.OnNone());
    EXPECT_EQ(blocks[1]->Info.ID, BlockB);
    // The first block has a location in the document, yet its transform stays the identity and the
    // root receives no location.
    EXPECT_EQ(MapScene::LocalTransform::Of(*blocks[0]->transform()), MapScene::LocalTransform{});
    EXPECT_TRUE(holder->BlockRoot()->GetLocation().OnNone());
}

TEST_F(LoaderV0_3Test, WorldParentIsLoggedAndSkippedWhileBlocksStayHeld) {
    auto tva = Decode<Tva>(Document(Box(Node1, "Gate", WorldParent, Pose)));
    AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes());

    // The maker was not even called, so no stray object is left behind by the skipped annotation.
    EXPECT_TRUE(boxNames.empty());
    EXPECT_TRUE(PlacedNodes().empty());
    EXPECT_EQ(holder->Blocks().size(), 2u);
    const auto lines = log.lines();
    // Stops the test unless there is exactly one line, as the checks below index into the list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text,
              fmt::format("ignore annotation Gate/{}: world parent from tva 0.3 is not supported any more", Node1));
}

TEST_F(LoaderV0_3Test, AnnotationWithoutParentIsSkippedSilently) {
    auto tva = Decode<Tva>(
        Document(Box(Node1, "Loose", "null", Pose) + "," + Box(Node2, "Kept", BlockParentOf(BlockA), "null")));
    AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes());
    // The parentless annotation comes first, so finding the second one shows that the load goes on
    // after a skip.
    EXPECT_EQ(boxNames, std::vector<std::string>{"Kept"});
    EXPECT_TRUE(log.lines().empty());
    // A null transform leaves the box at its block's origin.
    EXPECT_EQ(PlacedNodes().at(0)->transform()->localPosition(), glm::vec3(0.0f));
}

TEST_F(LoaderV0_3Test, UnknownBlockStopsTheLoadAndKeepsWhatWasPlaced) {
    // The orphan stands between two valid annotations: the first shows that earlier work is not
    // rolled back, the last that nothing after the error is loaded.
    auto tva = Decode<Tva>(Document(Box(Node1, "First", BlockParentOf(BlockA), Pose) + "," +
                                    Box(Node2, "Orphan", BlockParentOf(BlockC), Pose) + "," +
                                    Box(Node3, "Never", BlockParentOf(BlockA), Pose)));
    EXPECT_THROW(AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes()), MapScene::MapSceneError);
    EXPECT_EQ(boxNames, std::vector<std::string>{"First"});  // the orphan's object was never made
    ASSERT_EQ(PlacedNodes().size(), 1u);
    EXPECT_EQ(PlacedNodes()[0]->Info.ID, Node1);
}

}  // namespace
}  // namespace Tessel::Vela::Validation::LoaderTest
