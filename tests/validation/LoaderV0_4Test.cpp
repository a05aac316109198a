/*
 * Builds small version 0.4 documents as JSON text, decodes them and passes them to the loader,
 * then checks the blocks, nodes and log lines that result. Box writes an annotation and
 * MapParentOf writes the map parent that goes inside it, so a test picks the parent by choosing
 * the last argument. The fixture supplies the block holder, the box maker that fills boxNames, and
 * the captured log.
 */
#include "validation/loaders/AnnotationLoaderV0_4.h"

#include "LoaderFixture.h"

#include <fmt/format.h>

namespace Tessel::Vela::Validation::LoaderTest {
namespace {

using Tva::v0_4::Tva;

// The parent goes in unquoted, so it must already be JSON: an object from MapParentOf or the bare
// word null. Doubled braces are how fmt writes a literal brace.
std::string Box(const char* id, const std::string& name, const std::string& parent) {
    return fmt::format(
        R"({{"id":"{}","name":"{}","timestamp":"t","geometry":"cube","parent":{},
            "transform":{{"position":{{"x":0,"y":1,"z":2}},"rotation":{{"x":0,"y":0,"z":0,"w":1}},"scale":{{"x":1,"y":1,"z":1}}}}}})",
        id, name, parent);
}

std::string MapParentOf(const char* block, const char* timestamp) {
    return fmt::format(R"({{"type":"map","id":"{}","timestamp":"{}"}})", block, timestamp);
}

class LoaderV0_4Test : public LoaderFixture {};

TEST_F(LoaderV0_4Test, AnnotationsOfOneMapShareOneBlock) {
    auto tva = Decode<Tva>(
        fmt::format(R"({{"version":"0.4","annotations":[{},{},{}]}})", Box(Node1, "One", MapParentOf(BlockA, "m1")),
                    Box(Node2, "Two", MapParentOf(BlockA, "m1")), Box(Node3, "Three", MapParentOf(BlockA, "m1"))));
    AnnotationLoaderV0_4::LoadTva(*tva, *holder, Boxes());

    ASSERT_EQ(holder->Blocks().size(), 1u);
    MapScene::BlockController* block = holder->GetBlock(BlockA);
    EXPECT_EQ(block->Info.Timestamp, "m1");
    const auto nodes = PlacedNodes();
    ASSERT_EQ(nodes.size(), 3u);
    const std::vector<std::string> expectedNames{"One", "Two", "Three"};
    EXPECT_EQ(boxNames, expectedNames);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->gameObject()->name(), expectedNames[i]);
        EXPECT_EQ(nodes[i]->transform()->parent(), block->transform());
        // The document position (0, 1, 2) arrives with z negated, hence -2.
        EXPECT_EQ(nodes[i]->transform()->localPosition(), glm::vec3(0, 1, -2));
    }
    EXPECT_EQ(nodes[1]->Info.ID, Node2);
}

TEST_F(LoaderV0_4Test, HoldingTheMapPutsAMovedBlockBackAtTheIdentity) {
    MapScene::LocalTransform moved;
    moved.position = {5, 5, 5};
    // The block is held off the origin with an old timestamp first, so both checks below can pass
    // only if loading rewrites the pose and the info.
    holder->Hold({.ID = BlockA, .Timestamp = "old"}, moved);
    auto tva = Decode<Tva>(
        fmt::format(R"({{"version":"0.4","annotations":[{}]}})", Box(Node1, "One", MapParentOf(BlockA, "new"))));
    AnnotationLoaderV0_4::LoadTva(*tva, *holder, Boxes());
    EXPECT_EQ(holder->GetBlock(BlockA)->transform()->localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(holder->GetBlock(BlockA)->Info.Timestamp, "new");
}

TEST_F(LoaderV0_4Test, WorldParentsAreLoggedSkippedAndTheLoadGoesOn) {
    auto tva = Decode<Tva>(
        fmt::format(R"({{"version":"0.4","annotations":[{},{},{}]}})",
                    Box(Node1, "Far", R"({"type":"world","location":{"latitude":1,"longitude":2,"altitude":3}})"),
                    Box(Node2, "Loose", "null"), Box(Node3, "Near", MapParentOf(BlockB, "m"))));
    AnnotationLoaderV0_4::LoadTva(*tva, *holder, Boxes());

    // "Loose" has a null parent and is dropped without a log line, so the single error belongs to
    // "Far".
    EXPECT_EQ(boxNames, std::vector<std::string>{"Near"});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, Engine::LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text,
              fmt::format("ignore annotation Far/{}: world parent from tva 0.4 is not supported any more", Node1));
    EXPECT_EQ(holder->Blocks().size(), 1u);
}

}  // namespace
}  // namespace Tessel::Vela::Validation::LoaderTest
