// Rotations where annotation documents are placed: absent is the identity, a unit quaternion (within
// the tolerance) is taken as it stands, anything else stops the load at that block or annotation.
#include "validation/loaders/AnnotationLoaderV0_3.h"
#include "validation/loaders/AnnotationLoaderV0_5.h"

#include "LoaderFixture.h"
#include "validation/loaders/AnnotationLoadError.h"

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

namespace Tessel::Vela::Validation::LoaderTest {
namespace {

struct RotationCase {
    const char* what;
    std::string rotationMember;            // "" = the transform has no "rotation"
    std::optional<glm::quat> expectScene;  // nullopt = refused
};

const std::vector<RotationCase>& Cases() {
    static const std::vector<RotationCase> cases = {
        {"absent", "", glm::quat(1, 0, 0, 0)},
        {"written as zeros", R"(,"rotation":{"x":0,"y":0,"z":0,"w":0})", glm::quat(1, 0, 0, 0)},
        {"unit", R"(,"rotation":{"x":0,"y":0.6,"z":0,"w":0.8})", glm::quat(0.8f, 0, -0.6f, 0)},
        {"near unit, within 0.001", R"(,"rotation":{"x":0,"y":0,"z":0,"w":1.0009})", glm::quat(1.0009f, 0, 0, 0)},
        {"length 1.002", R"(,"rotation":{"x":0,"y":0,"z":0,"w":1.002})", std::nullopt},
        {"half length", R"(,"rotation":{"x":0,"y":0,"z":0,"w":0.5})", std::nullopt},
        {"one tiny part", R"(,"rotation":{"x":1e-30,"y":0,"z":0,"w":0})", std::nullopt},
        {"huge but finite", R"(,"rotation":{"x":3e38,"y":3e38,"z":3e38,"w":3e38})", std::nullopt},
    };
    return cases;
}

std::string TransformWith(const std::string& rotationMember) {
    return R"({"position":{"x":1,"y":2,"z":3})" + rotationMember + R"(,"scale":{"x":1,"y":1,"z":1}})";
}

const std::string UnitTransform = TransformWith(R"(,"rotation":{"x":0,"y":0,"z":0,"w":1})");

std::string Parent(const char* block) {
    return std::string(R"({"type":"block","id":")") + block + R"(","timestamp":"x"})";
}

std::string Box03(const char* id, const std::string& transform) {
    return std::string(R"({"id":")") + id + R"(","name":"B","timestamp":"t","parent":)" + Parent(BlockA) +
           R"(,"transform":)" + transform + "}";
}

std::string Document03(const std::string& tested) {
    return std::string(R"({"version":"0.3","blocks":[{"id":")") + BlockA + R"(","timestamp":"ta"}],"annotations":[)" +
           Box03(Node1, UnitTransform) + "," + Box03(Node2, tested) + "," + Box03(Node3, UnitTransform) + "]}";
}

std::string Block05(const char* id, const std::string& transform) {
    return std::string(R"({"id":")") + id + R"(","timestamp":"bt","transform":)" + transform + "}";
}

std::string Node05(const char* id, const std::string& transform) {
    return std::string(R"({"type":"node","geometry":"cube","parent":)") + Parent(BlockA) + R"(,"transform":)" +
           transform + R"(,"id":")" + id + R"(","timestamp":"nt"})";
}

std::string Document05(const std::string& blocks, const std::string& annotations) {
    return R"({"version":"0.5","generatedBy":"test","blocks":[)" + blocks + R"(],"annotations":[)" + annotations + "]}";
}

void ExpectRotation(const glm::quat& actual, const glm::quat& expected) {
    EXPECT_FLOAT_EQ(actual.w, expected.w);
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// Runs `load`, expecting it to stop with an AnnotationLoadError naming `subject`'s rotation.
template <class Load> void ExpectRefused(Load load, const std::string& subject) {
    try {
        load();
        ADD_FAILURE() << "expected the load to stop at " << subject;
    } catch (const AnnotationLoadError& error) {
        EXPECT_NE(std::string(error.what()).find(subject + " has a rotation of length"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("not 1 within 0.001"), std::string::npos) << error.what();
    }
}

class LoaderRotationTest : public LoaderFixture {
protected:
    void Restart() {
        Engine::Reset();
        holder = Engine::GameObject::Create("MapHolder")->AddComponent<MapScene::BlockHolder>();
        boxNames.clear();
        nodeRequests.clear();
    }
    // After a load of three annotations: all placed, the second with `rotation`...
    void ExpectAllPlacedTheSecondWith(const glm::quat& rotation) {
        const auto nodes = PlacedNodes();
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(nodes[1]->Info.ID, Node2);
        ExpectRotation(nodes[1]->transform()->localRotation(), rotation);
    }
    // ...or, refused at the second, only the first (the second's object was never made).
    void ExpectOnlyTheFirstPlaced(std::size_t objectsMade) {
        EXPECT_EQ(objectsMade, 1u);
        ASSERT_EQ(PlacedNodes().size(), 1u);
        EXPECT_EQ(PlacedNodes()[0]->Info.ID, Node1);
    }
};

TEST_F(LoaderRotationTest, BoxAnnotationsOfOlderDocuments) {
    for (const RotationCase& rotation : Cases()) {
        SCOPED_TRACE(rotation.what);
        Restart();
        auto tva = Decode<Tva::v0_3::Tva>(Document03(TransformWith(rotation.rotationMember)));
        if (rotation.expectScene) {
            AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes());
            ExpectAllPlacedTheSecondWith(*rotation.expectScene);
        } else {
            ExpectRefused([&] { AnnotationLoaderV0_3::LoadTva(*tva, *holder, Boxes()); },
                          std::string("annotation ") + Node2);
            ExpectOnlyTheFirstPlaced(boxNames.size());
        }
    }
}

TEST_F(LoaderRotationTest, NodesOfCurrentDocuments) {
    for (const RotationCase& rotation : Cases()) {
        SCOPED_TRACE(rotation.what);
        Restart();
        auto tva = Decode<Tva::v0_5::Tva>(
            Document05(Block05(BlockA, UnitTransform), Node05(Node1, UnitTransform) + "," +
                                                           Node05(Node2, TransformWith(rotation.rotationMember)) + "," +
                                                           Node05(Node3, UnitTransform)));
        if (rotation.expectScene) {
            AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
            ExpectAllPlacedTheSecondWith(*rotation.expectScene);
        } else {
            ExpectRefused([&] { AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes()); }, std::string("node ") + Node2);
            ExpectOnlyTheFirstPlaced(nodeRequests.size());
        }
    }
}

TEST_F(LoaderRotationTest, BlocksHeldByTheirTransform) {
    for (const RotationCase& rotation : Cases()) {
        SCOPED_TRACE(rotation.what);
        Restart();
        auto tva = Decode<Tva::v0_5::Tva>(Document05(
            Block05(BlockA, UnitTransform) + "," + Block05(BlockB, TransformWith(rotation.rotationMember)), ""));
        if (rotation.expectScene) {
            AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes());
            MapScene::BlockController* block = holder->GetBlock(BlockB);
            ExpectRotation(block->transform()->localRotation(), *rotation.expectScene);
        } else {
            ExpectRefused([&] { AnnotationLoaderV0_5::LoadTva(*tva, *holder, Nodes()); },
                          std::string("block ") + BlockB);
            EXPECT_EQ(holder->Blocks().size(), 1u);  // the block before it stays held
        }
    }
}

// Documents cannot spell NaN (their reader refuses it), but records built in code can.
TEST_F(LoaderRotationTest, NotANumberIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto old = Decode<Tva::v0_3::Tva>(Document03(UnitTransform));
    old->annotations[1].transform->rotation.x = nan;
    ExpectRefused([&] { AnnotationLoaderV0_3::LoadTva(*old, *holder, Boxes()); }, std::string("annotation ") + Node2);

    Restart();
    auto current = Decode<Tva::v0_5::Tva>(
        Document05(Block05(BlockA, UnitTransform), Node05(Node1, UnitTransform) + "," + Node05(Node2, UnitTransform)));
    std::get<Tva::v0_5::Node>(current->annotations[1]).transform.rotation.w = nan;
    ExpectRefused([&] { AnnotationLoaderV0_5::LoadTva(*current, *holder, Nodes()); }, std::string("node ") + Node2);
    EXPECT_EQ(PlacedNodes().size(), 1u);
}

}  // namespace
}  // namespace Tessel::Vela::Validation::LoaderTest
