// Encoding annotation documents: the exact written form, key order, optional keys, kind markers, the
// 0.3 block dropping, StoreTransform and the encoder's errors.
#include "TvaTestHelpers.h"

#include "validation/tva/TvaV0_3.h"
#include "validation/tva/TvaV0_4.h"
#include "validation/tva/TvaV0_5.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace Tessel::Vela::Tva {
namespace {

using Testing::DecodeAs;
using Testing::ErrorOf;

Guid G(const char* text) { return Guid::Parse(text).Value(); }

// The ids differ in their last digit alone. The block-dropping test takes that digit as the
// block's timestamp, so the surviving blocks are easy to tell apart in the output.
const Guid blockA = G("e5000000-0000-4000-8000-00000000000a");
const Guid blockB = G("e5000000-0000-4000-8000-00000000000b");
const Guid blockC = G("e5000000-0000-4000-8000-00000000000c");

// The rotation is a quarter turn about y, and rotation and scale both differ from the defaults
// filled in on decoding, so a lost part shows up. The 0.1f also checks that floats are written in
// short form, as 0.1 and not as the longer digits of the nearest double.
const Transform someTransform{{1.5f, 0.1f, -2}, {0, 0.7071068f, 0, 0.7071068f}, {2, 1, 0.25f}};

TEST(TvaEncoder, CreateMakesEmptyDocumentsOf04And05Only) {
    // Create returns the common interface, so the cast is what proves which record type was made.
    auto v04 = TvaEncoder::Create(0, 4);
    ASSERT_NE(dynamic_cast<v0_4::Tva*>(v04.get()), nullptr);
    EXPECT_EQ(TvaEncoder::Encode(*v04), R"({"version":"0.4","annotations":[]})");

    auto v05 = TvaEncoder::Create(0, 5);
    ASSERT_NE(dynamic_cast<v0_5::Tva*>(v05.get()), nullptr);
    // The generator text is put in by Create; a decoded document without the key has it empty. The
    // same literal stands in the exact-form test for 0.5 below, and both must follow when the
    // program's version changes.
    EXPECT_EQ(
        TvaEncoder::Encode(*v05),
        R"({"version":"0.5","generatedBy":"Tessel Vela Studio 2.7.0+3479.29312eeb","blocks":[],"annotations":[]})");

    // 0.3 can still be decoded and encoded, but new documents of that version can't be created.
    EXPECT_EQ(ErrorOf([] { TvaEncoder::Create(0, 3); }), "Unsupported version: 0.3");
    EXPECT_EQ(ErrorOf([] { TvaEncoder::Create(1, 0); }), "Unsupported version: 1.0");
    EXPECT_EQ(ErrorOf([] { TvaEncoder::Create(0, 6); }), "Unsupported version: 0.6");
}

TEST(TvaEncoder, EncodeRefusesARecordWhoseVersionIsNotItsOwn) {
    v0_5::Tva tva;
    // The version is a plain field that callers can overwrite, so the encoder compares it with the
    // record's type. 0.4 is a supported version and is still refused for a 0.5 record. The build
    // isn't compared, which lets 0.3.9 through below.
    tva.version = Version(1, 0);
    EXPECT_EQ(ErrorOf([&] { TvaEncoder::Encode(tva); }), "Unsupported version: 1.0");
    tva.version = Version(0, 4);
    EXPECT_EQ(ErrorOf([&] { TvaEncoder::Encode(tva); }), "Unsupported version: 0.4");
    v0_3::Tva old;
    old.version = Version(0, 3, 9);  // build numbers stay as they were read
    EXPECT_EQ(TvaEncoder::Encode(old), R"({"version":"0.3.9","blocks":[],"annotations":[]})");
}

TEST(TvaEncoder, Version03ExactForm) {
    v0_3::Tva tva;
    v0_3::Block block{blockA, "1600000000", Optional<Location>::CreateSome({22.5431, 114.0579, 10}),
                      Optional<Location>::CreateSome({0.5, -0.25, 0})};
    tva.blocks.push_back(block);
    v0_3::Annotation box;
    box.id = G("f6000000-0000-4000-8000-000000000001");
    box.name = "\u7535\u68af";  // 电梯
    box.timestamp = "1600000200";
    box.geometry = "cube";
    // This parent keeps the block in the output. Without an annotation naming it, the encoder
    // would remove the block and the expected text would not match.
    box.parent = BlockParent{blockA, "1600000000"};
    box.transform = someTransform;
    tva.annotations.push_back(box);
    v0_3::Annotation bare;  // no parent, no transform: written as null, never left out
    tva.annotations.push_back(bare);

    // The text is compared whole, so key order and the absence of white space are part of the
    // contract. The name comes out as ASCII escapes although the record holds the characters
    // themselves.
    EXPECT_EQ(
        TvaEncoder::Encode(tva),
        R"({"version":"0.3","blocks":[{"id":"e5000000-0000-4000-8000-00000000000a","timestamp":"1600000000",)"
        R"("location":{"latitude":22.5431,"longitude":114.0579,"altitude":10},)"
        R"("locationOffset":{"latitude":0.5,"longitude":-0.25,"altitude":0}}],)"
        R"("annotations":[{"id":"f6000000-0000-4000-8000-000000000001","name":"\u7535\u68af",)"
        R"("timestamp":"1600000200","geometry":"cube",)"
        R"("parent":{"type":"block","id":"e5000000-0000-4000-8000-00000000000a","timestamp":"1600000000"},)"
        R"("transform":{"position":{"x":1.5,"y":0.1,"z":-2},"rotation":{"x":0,"y":0.7071068,"z":0,"w":0.7071068},)"
        R"("scale":{"x":2,"y":1,"z":0.25}}},)"
        R"({"id":"00000000-0000-0000-0000-000000000000","name":"","timestamp":"","geometry":"","parent":null,"transform":null}]})");
}

TEST(TvaEncoder, Version03DropsBlocksNoAnnotationRefersTo) {
    v0_3::Tva tva;
    // A GUID's text has 36 characters, so substr(35) is its last one: the blocks get the
    // timestamps "a", "b" and "c".
    for (const Guid& id : {blockA, blockB, blockC})
        tva.blocks.push_back(v0_3::Block{id, id.ToString().substr(35), {}, {}});
    const auto annotationOn = [](v0_3::Parent parent) {
        v0_3::Annotation annotation;
        annotation.parent = std::move(parent);
        return annotation;
    };
    // C is referred to first and twice, A later and once, and B not at all. The result must still
    // be A then C, so the order comes from the block list and not from the references.
    tva.annotations.push_back(annotationOn(BlockParent{blockC, ""}));
    tva.annotations.push_back(annotationOn(WorldParent{{1, 2, 3}}));  // keeps no block alive
    tva.annotations.push_back(annotationOn(BlockParent{blockA, ""}));
    tva.annotations.push_back(annotationOn(BlockParent{blockC, ""}));

    // Encoding a 0.3 document changes the document passed in, so a caller that still needs the
    // unused blocks has to keep a copy.
    const std::string text = TvaEncoder::Encode(tva);
    // The given document itself now holds A and C, in their order, each once.
    ASSERT_EQ(tva.blocks.size(), 2u);
    EXPECT_EQ(tva.blocks[0].id, blockA);
    EXPECT_EQ(tva.blocks[1].id, blockC);
    // Blocks with an empty location and offset have those keys left out, unlike an annotation's
    // empty parent or transform, which is written as null.
    EXPECT_NE(text.find(R"("blocks":[{"id":"e5000000-0000-4000-8000-00000000000a","timestamp":"a"},)"
                        R"({"id":"e5000000-0000-4000-8000-00000000000c","timestamp":"c"}],)"),
              std::string::npos)
        << text;
    EXPECT_EQ(DecodeAs<v0_3::Tva>(text)->blocks, tva.blocks);

    tva.annotations.clear();
    // The returned text is not needed here; the call is made for its effect on the block list,
    // which must end up empty when there are no annotations.
    TvaEncoder::Encode(tva);
    EXPECT_TRUE(tva.blocks.empty());
}

TEST(TvaEncoder, Version04ExactForm) {
    v0_4::Tva tva;
    v0_4::Annotation onMap;
    onMap.id = G("c3000000-0000-4000-8000-000000000001");
    onMap.name = "Exit \"B\"";
    onMap.timestamp = "t";
    onMap.geometry = "cube";
    onMap.parent = v0_4::MapParent{blockA, "m"};
    onMap.transform = Transform{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    // The copy differs in name and parent alone, so the two parent forms can be compared side by
    // side. The empty name is written as "" and not left out.
    v0_4::Annotation inWorld = onMap;
    inWorld.name = "";
    inWorld.parent = WorldParent{{39.9042, 116.4074, 44}};
    tva.annotations = {onMap, inWorld};
    EXPECT_EQ(
        TvaEncoder::Encode(tva),
        R"({"version":"0.4","annotations":[{"id":"c3000000-0000-4000-8000-000000000001","name":"Exit \"B\"",)"
        R"("timestamp":"t","geometry":"cube","parent":{"type":"map","id":"e5000000-0000-4000-8000-00000000000a","timestamp":"m"},)"
        R"("transform":{"position":{"x":0,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0,"w":1},"scale":{"x":1,"y":1,"z":1}}},)"
        R"({"id":"c3000000-0000-4000-8000-000000000001","name":"","timestamp":"t","geometry":"cube",)"
        R"("parent":{"type":"world","location":{"latitude":39.9042,"longitude":116.4074,"altitude":44}},)"
        R"("transform":{"position":{"x":0,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0,"w":1},"scale":{"x":1,"y":1,"z":1}}}]})");
}

// Gives the node a full transform whatever its geometry, so that the geometry alone decides what
// gets written. The id is fixed, so nodes made here share it.
v0_5::Node MakeNode(const char* geometry) {
    v0_5::Node node;
    node.id = G("a1000000-0000-4000-8000-000000000001");
    node.timestamp = "1701300000";
    node.geometry = geometry;
    node.parent = BlockParent{blockA, "1701234567"};
    node.transform = someTransform;
    return node;
}

TEST(TvaEncoder, Version05ExactFormWithKindsFirstAndEmptyOptionalsLeftOut) {
    auto created = TvaEncoder::Create(0, 5);
    // The reference points into the object that created owns, so created has to outlive it.
    // Casting to a reference throws if the type is wrong, so no null check is needed.
    auto& tva = dynamic_cast<v0_5::Tva&>(*created);
    tva.extensions = Optional<std::vector<std::string>>::CreateSome({"tessel:navigation#1.2.0"});
    tva.blocks.push_back(v0_5::Block{blockA, "b", Optional<Location>::CreateSome({31.2304, 121.4737, 4.5}),
                                     Transform{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}, false});
    // The two empty parts are written differently: the missing location has no key, the missing
    // transform is written as null.
    tva.blocks.push_back(v0_5::Block{blockB, "", {}, std::nullopt, true});  // no location: no key at all

    v0_5::Node cube = MakeNode("cube");
    cube.featureType = Optional<std::string>::CreateSome("box");
    cube.SetName(Optional<std::string>::CreateSome("\u5165\u53e3"));
    // The list receives a copy, so the node has to be complete by now; later changes to cube would
    // not reach the document.
    tva.annotations.emplace_back(cube);

    v0_5::Node point = MakeNode("point");
    point.parent = WorldParent{{31.23045, 121.47375, 5}};
    tva.annotations.emplace_back(point);

    v0_5::Relationship route;
    route.id = G("b2000000-0000-4000-8000-000000000001");
    route.timestamp = "r";
    // Both nodes have the same id, so the list holds it twice. The expected text shows that
    // repeated members are neither merged nor refused.
    route.members = {cube.id, point.id};
    route.SetCategory(Optional<std::string>::CreateSome("route"));
    // A false value is set deliberately: it must be written as false and not be taken for an
    // absent property.
    route.SetIsDirected(false);
    tva.annotations.emplace_back(route);

    v0_5::Annotation plain;  // no kind: no "type" key
    plain.id = G("b2000000-0000-4000-8000-000000000002");
    tva.annotations.emplace_back(plain);

    // The keys specific to a kind come first, then the shared id, timestamp, featureType and
    // properties. The point node has the same full transform as the cube but is written with its
    // position alone.
    EXPECT_EQ(
        TvaEncoder::Encode(tva),
        R"({"version":"0.5","generatedBy":"Tessel Vela Studio 2.7.0+3479.29312eeb","extensions":["tessel:navigation#1.2.0"],)"
        R"("blocks":[{"id":"e5000000-0000-4000-8000-00000000000a","timestamp":"b",)"
        R"("location":{"latitude":31.2304,"longitude":121.4737,"altitude":4.5},)"
        R"("transform":{"position":{"x":0,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0,"w":1},"scale":{"x":1,"y":1,"z":1}},)"
        R"("keepTransform":false},)"
        R"({"id":"e5000000-0000-4000-8000-00000000000b","timestamp":"","transform":null,"keepTransform":true}],)"
        R"("annotations":[)"
        R"({"type":"node","geometry":"cube","parent":{"type":"block","id":"e5000000-0000-4000-8000-00000000000a","timestamp":"1701234567"},)"
        R"("transform":{"position":{"x":1.5,"y":0.1,"z":-2},"rotation":{"x":0,"y":0.7071068,"z":0,"w":0.7071068},"scale":{"x":2,"y":1,"z":0.25}},)"
        R"("id":"a1000000-0000-4000-8000-000000000001","timestamp":"1701300000","featureType":"box","properties":{"name":"\u5165\u53e3"}},)"
        R"({"type":"node","geometry":"point","parent":{"type":"world","location":{"latitude":31.23045,"longitude":121.47375,"altitude":5}},)"
        R"("transform":{"position":{"x":1.5,"y":0.1,"z":-2}},"id":"a1000000-0000-4000-8000-000000000001","timestamp":"1701300000"},)"
        R"({"type":"relationship","members":["a1000000-0000-4000-8000-000000000001","a1000000-0000-4000-8000-000000000001"],)"
        R"("id":"b2000000-0000-4000-8000-000000000001","timestamp":"r","properties":{"category":"route","isDirected":false}},)"
        R"({"id":"b2000000-0000-4000-8000-000000000002","timestamp":""}]})");
}

TEST(TvaEncoder, PointNodeRoundTripKeepsThePositionOnly) {
    v0_5::Tva tva;
    tva.annotations.emplace_back(MakeNode("point"));
    const std::string text = TvaEncoder::Encode(tva);
    EXPECT_NE(text.find(R"("transform":{"position":{"x":1.5,"y":0.1,"z":-2}},)"), std::string::npos) << text;
    // StoreTransform rebuilt the stored form of the given node.
    const auto& stored = std::get<v0_5::Node>(tva.annotations[0]).storedTransform;
    EXPECT_TRUE(stored.rotation.OnNone());
    EXPECT_TRUE(stored.scale.OnNone());

    const auto back = DecodeAs<v0_5::Tva>(text);
    const auto& node = std::get<v0_5::Node>(back->annotations.at(0));
    EXPECT_EQ(node.transform.position, someTransform.position);
    // The quarter turn and the scale of 2, 1 and 0.25 are gone for good: a point comes back with
    // the identity rotation and unit scale.
    EXPECT_EQ(node.transform.rotation, (Vector4F{0, 0, 0, 1}));
    EXPECT_EQ(node.transform.scale, (Vector3F{1, 1, 1}));
}

TEST(TvaEncoder, CubeNodeRoundTripKeepsTheWholeTransform) {
    v0_5::Tva tva;
    tva.annotations.emplace_back(MakeNode("cube"));
    const auto back = DecodeAs<v0_5::Tva>(TvaEncoder::Encode(tva));
    EXPECT_EQ(std::get<v0_5::Node>(back->annotations.at(0)).transform, someTransform);
    // The comparison follows the encoding on purpose, because by then encoding has also rebuilt
    // the stored transform inside the given node.
    EXPECT_EQ(back->annotations, tva.annotations);
}

TEST(TvaEncoder, UnknownGeometryFailsTheEncoding) {
    // Geometry is matched exactly, so "Cube" fails as well. An empty one is an error too, so it
    // must be set before a 0.5 node is encoded; the 0.3 test above writes an empty geometry
    // without complaint.
    for (const char* geometry : {"sphere", "", "Cube"}) {
        v0_5::Tva tva;
        tva.annotations.emplace_back(MakeNode(geometry));
        EXPECT_EQ(ErrorOf([&] { TvaEncoder::Encode(tva); }), "unknown geometry") << geometry;
    }
}

TEST(TvaEncoder, NonFiniteNumbersFailTheEncoding) {
    v0_5::Tva tva;
    // JSON has no notation for NaN or infinity, so the encoder must stop instead of writing text
    // no reader accepts. This case is a double in a location, the next one a float in a transform.
    tva.blocks.push_back(v0_5::Block{blockA, "",
                                     Optional<Location>::CreateSome({std::numeric_limits<double>::quiet_NaN(), 0, 0}),
                                     std::nullopt, false});
    EXPECT_EQ(ErrorOf([&] { TvaEncoder::Encode(tva); }), "Cannot write a number that is not finite: NaN");

    v0_4::Tva infinite;
    infinite.annotations.emplace_back();
    // The optional has to hold a value before the next line reaches through it to set x.
    infinite.annotations.back().transform = Transform{};
    infinite.annotations.back().transform->position.x = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ErrorOf([&] { TvaEncoder::Encode(infinite); }), "Cannot write a number that is not finite: Infinity");
}

TEST(TvaEncoder, ReadDocumentsAreWrittenInCanonicalForm) {
    // Key order, white space, escapes and number forms of the input do not survive; the content does.
    const auto tva = DecodeAs<v0_5::Tva>(
        R"({ "annotations" : [ { "timestamp" : "t", "properties" : { "weight" : 2.50, "name" : "\u5165口", "n" : 10 } ,
        "id" : "A1000000-0000-4000-8000-000000000001" , "members" : [ ] , "type" : "relationship" } ] ,
        "blocks" : [ ] , "generatedBy" : "g" , "version" : "0.5" })");
    EXPECT_EQ(
        TvaEncoder::Encode(*tva),
        R"({"version":"0.5","generatedBy":"g","blocks":[],"annotations":[{"type":"relationship","members":[],)"
        R"("id":"a1000000-0000-4000-8000-000000000001","timestamp":"t","properties":{"weight":2.5,"name":"\u5165\u53e3","n":10}}]})");
}

}  // namespace
}  // namespace Tessel::Vela::Tva
