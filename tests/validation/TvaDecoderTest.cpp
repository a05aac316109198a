// Decoding annotation documents: versions, kinds, missing and unknown keys, nulls, value types and
// malformed input.
#include "TvaTestHelpers.h"

#include "validation/tva/TvaEncoder.h"
#include "validation/tva/TvaV0_3.h"
#include "validation/tva/TvaV0_4.h"
#include "validation/tva/TvaV0_5.h"
#include "validation/tva/detail/AnnotationSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace Tessel::Vela::Tva {
namespace {

using Testing::DecodeAs;
using Testing::DecodeError;
using Testing::ErrorOf;

// These two GUIDs are spelled out again inside the JSON literals below, so a change here has to be
// made in those texts as well or the comparisons fail.
constexpr const char* blockA = "e5000000-0000-4000-8000-00000000000a";
constexpr const char* nodeId = "a1000000-0000-4000-8000-000000000001";

// The parse result is unwrapped without a look at whether parsing succeeded, so the argument has
// to be well-formed GUID text.
Guid G(const char* text) { return Guid::Parse(text).Value(); }

// One row of the version table. A row with minor 0 expects a refusal with the given error. For the
// other rows minor picks the expected record type, and error is not looked at.
struct VersionCase {
    const char* version;
    int minor;  // 0: refused
    const char* error;
};

TEST(TvaDecoder, AcceptsVersions03To05AndIgnoresBuildAndRevision) {
    const VersionCase cases[] = {
        {"0.3", 3, ""},
        {"0.4", 4, ""},
        {"0.5", 5, ""},
        {"0.4.1", 4, ""},
        {"0.5.2", 5, ""},
        {"0.5.2.7", 5, ""},
        {"1.0", 0, "Unsupported version: 1.0"},
        {"0.2", 0, "Unsupported version: 0.2"},
        {"0.6", 0, "Unsupported version: 0.6"},
        {"1.5", 0, "Unsupported version: 1.5"},
        {"0.6.1", 0, "Unsupported version: 0.6.1"},
        {"00.02", 0, "Unsupported version: 0.2"},  // the parsed version, not the text
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"annotations":[],"version":")") + c.version + R"("})";
        if (c.minor == 0) {
            EXPECT_EQ(DecodeError(text), c.error) << c.version;
            continue;
        }
        const auto tva = TvaDecoder::Decode(text);
        EXPECT_EQ(tva->GetVersion().ToString(), Version::ParseLenient(c.version).Value().ToString()) << c.version;
        EXPECT_EQ(tva->GetVersion().Minor, c.minor) << c.version;
        switch (c.minor) {
        case 3: EXPECT_NE(dynamic_cast<v0_3::Tva*>(tva.get()), nullptr) << c.version; break;
        case 4: EXPECT_NE(dynamic_cast<v0_4::Tva*>(tva.get()), nullptr) << c.version; break;
        case 5: EXPECT_NE(dynamic_cast<v0_5::Tva*>(tva.get()), nullptr) << c.version; break;
        }
    }
}

// A text that must be refused, with the beginning of the expected message. Only the beginning is
// fixed because what follows "Invalid JSON: " is the parser's own wording.
struct BadDocument {
    const char* text;
    const char* errorStart;
};

TEST(TvaDecoder, RefusesTextThatIsNoDocument) {
    // The rows follow the order of the checks: syntax, an object at the top, a version that is
    // present, is a string and parses. A null version counts as a missing one, while the number
    // 0.5 is refused and not converted. Non-ASCII version text is escaped in the message, so
    // U+5165 appears there as a backslash, "u" and four digits.
    const BadDocument cases[] = {
        {"", "Invalid JSON: "},
        {"{", "Invalid JSON: "},
        {R"({"version":"0.5",})", "Invalid JSON: "},
        {R"({"version":"0.5"} x)", "Invalid JSON: "},
        {R"({"version":"0.5","blocks":[1 2]})", "Invalid JSON: "},
        {R"({"version":"0.5","x":tru})", "Invalid JSON: "},
        {R"({"version":"0.5","x":"\q"})", "Invalid JSON: "},
        {"{\"version\":\"0.5\",\"x\":\"\x01\"}", "Invalid JSON: "},  // raw control character
        {"{\"version\":\"0.5\",\"x\":\"\xff\"}", "Invalid JSON: "},  // not UTF-8
        {R"({"version":"0.5","x":1e400})", "Invalid JSON: "},        // beyond the double range
        {"[]", "Invalid document: the top level is not an object"},
        {"null", "Invalid document: the top level is not an object"},
        {R"("0.5")", "Invalid document: the top level is not an object"},
        {R"({"annotations":[]})", "Invalid document: it has no \"version\""},
        {R"({"version":null})", "Invalid document: it has no \"version\""},
        {R"({"version":0.5})", "Invalid document: \"version\" is not a string"},
        {R"({"version":"latest"})", "Invalid document: the version \"latest\" does not parse"},
        {R"({"version":"\u5165"})", "Invalid document: the version \"\\u5165\" does not parse"},
    };
    for (const auto& c : cases) {
        const std::string error = DecodeError(c.text);
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // starts-with test. A message with another beginning gives npos, which differs from 0.
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(TvaDecoder, EmptyFileContentsAreRefusedWithoutReachingTheParser) {
    // An empty byte span has no data pointer at all; the sanitizer build would stop on handing it on.
    try {
        TvaDecoder::Decode(std::span<const std::uint8_t>());
        // Without this line a decoder that accepted the empty span would leave the try block
        // quietly and the test would pass.
        ADD_FAILURE() << "an empty document was accepted";
    } catch (const TvaError& error) {
        EXPECT_STREQ(error.what(), "Invalid JSON: the document is empty");
    }
}

TEST(TvaDecoder, LongVersionTextIsCutShortInTheMessage) {
    // The 1000 nines are cut to the first 64. The dots come after the closing quote, so they can't
    // be mistaken for part of the version text.
    const std::string text = R"({"version":")" + std::string(1000, '9') + R"("})";
    const std::string error = DecodeError(text);
    EXPECT_EQ(error, "Invalid document: the version \"" + std::string(64, '9') + "\"... does not parse");
}

TEST(TvaDecoder, NestingIsBounded) {
    // Builds a document whose containers nest exactly depth deep, for depths of four or more. For
    // depth 6 the loops add two pairs of brackets and "deep" holds [[1]]; the number inside is no
    // level of its own.
    const auto nested = [](std::size_t depth) {
        // The document object, "annotations", one annotation and its properties are four levels.
        std::string inner;
        for (std::size_t i = 4; i < depth; ++i) inner += "[";
        inner += "1";
        for (std::size_t i = 4; i < depth; ++i) inner += "]";
        return R"({"version":"0.5","annotations":[{"properties":{"deep":)" + inner + "}}]}";
    };
    // The limit itself is still allowed, and one level more is refused. Both sides are tested so
    // that an off-by-one in the depth count shows.
    const auto tva = DecodeAs<v0_5::Tva>(nested(TvaDecoder::MaxDepth));
    ASSERT_EQ(tva->annotations.size(), 1u);
    EXPECT_EQ(DecodeError(nested(TvaDecoder::MaxDepth + 1)).rfind("Invalid JSON: ", 0), 0u);
    // Far beyond the limit the outcome must still be an ordinary error. A reader that recursed
    // through all the brackets before checking the depth could run out of stack here.
    EXPECT_EQ(DecodeError(nested(100000)).rfind("Invalid JSON: ", 0), 0u);
}

// A large document is read a batch of annotations at a time; forced on small ones here, it must give the
// very document the whole-text reading gives, and fail where that fails.
TEST(TvaDecoder, ReadingInBatchesGivesTheSameDocument) {
    std::vector<std::string> documents;
    for (const char* name : {"sample_v0_3.json", "sample_v0_4.json", "sample_v0_5.json"}) {
        std::ifstream file(std::string(VELA_SOURCE_DIR) + "/data/tva/" + name);
        documents.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        ASSERT_FALSE(documents.back().empty()) << name;
    }
    documents.push_back(R"( { "annotations" : [ ] , "version" : "0.5" } )");
    // Annotations before the version, strings holding brackets, quotes and escapes, other arrays
    // around, the same key deeper down.
    documents.push_back(
        R"({"annotations":[{"type":"node","geometry":"point","id":"a1000000-0000-4000-8000-000000000001",)"
        R"("properties":{"name":"[{\"]}\\","annotations":[1,{"x":"]"}]}},)"
        "\n\t"
        R"({"type":"relationship","members":[]}],"extensions":["a]"],"version":"0.5"})");
    documents.push_back(
        R"({"version":"0.4","annotations":[{"parent":{"type":"world","location":{"latitude":1}}},{}]})");
    documents.push_back(R"({"version":"0.3","blocks":[{"id":"3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f"}],)"
                        R"("annotations":[{"parent":{"type":"block","id":"3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f"}}]})");
    for (const std::string& text : documents) {
        const auto whole = TvaDecoder::Decode(text);
        const auto apart = TvaDecoder::Decode(text, 0);
        EXPECT_EQ(TvaEncoder::Encode(*apart), TvaEncoder::Encode(*whole)) << text;
        EXPECT_EQ(apart->GetAnnotations().size(), whole->GetAnnotations().size()) << text;
        // Cut at every comma between annotations, each its own batch.
        const auto cut = TvaDecoder::Decode(text, 0, 1);
        EXPECT_EQ(TvaEncoder::Encode(*cut), TvaEncoder::Encode(*whole)) << text;
    }

    const std::vector<std::string> faulty = {
        R"({"version":"0.5","annotations":[{"type":"node"},{"type":"node","transform":{"position":{"x":"1"}}}]})",
        R"({"version":"0.5","annotations":[{"type":"node"},{"type":"node",}]})",
        R"({"version":"0.5","annotations":[{},,{}]})",
        R"({"version":"0.5","annotations":[{}],"annotations":[{"type":"spline"}]})",
        R"({"version":"0.5","annotations":[{"type":"spline"}]} x)",
        R"({"version":"9.5","annotations":[{"type":"node"}]})",
        R"({"version":"0.5","annotations":[1 2]})",
        R"({"version":"0.5","annotations":[{"type":"node","properties":{"name":")"
        "\xC3"
        R"("}}]})",  // not UTF-8
    };
    for (const std::string& text : faulty) {
        const std::string whole = DecodeError(text);
        ASSERT_NE(whole, "(no error)") << text;
        const std::string apart = ErrorOf([&] { TvaDecoder::Decode(text, 0); });
        EXPECT_EQ(apart, whole) << text;
        EXPECT_NE(ErrorOf([&] { TvaDecoder::Decode(text, 0, 1); }), "(no error)") << text;
    }
}

// A document larger than a batch of annotations is read in several; where the batches are cut must
// not show, neither in the document nor in the faults found (an empty item, a trailing comma).
TEST(TvaDecoder, LargeDocumentsReadInBatchesGiveTheSameDocumentAndFaults) {
    const auto item = [](std::size_t i) {
        const std::string number = std::to_string(i);
        return R"({"type":"node","geometry":"point","id":"a1000000-0000-4000-8000-)" +
               std::string(12 - number.size(), '0') + number + R"(","properties":{"name":"\u5165 [)" + number +
               R"(]\\\""},"timestamp":"t"})";
    };
    // `count` items; a second comma before item `doubled` (at `count`: a comma after the last item).
    const auto document = [&](std::size_t count, std::size_t doubled) {
        std::string text = R"({"version":"0.5","annotations":[)";
        for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : i == doubled ? ",," : ",") + item(i);
        return text + (doubled == count ? ",]}" : "]}");
    };
    const auto sameError = [](const std::string& text) {
        const std::string whole = ErrorOf([&] { TvaDecoder::Decode(text, std::numeric_limits<std::size_t>::max()); });
        EXPECT_EQ(whole.rfind("Invalid JSON: ", 0), 0u) << whole;
        return ErrorOf([&] { TvaDecoder::Decode(text, 0); }) == whole;
    };

    constexpr std::size_t count = 3000;
    const std::string text = document(count, 0);
    const auto spans = Detail::FindAnnotationSpans(text, TvaDecoder::BatchBytes);
    ASSERT_TRUE(spans);
    ASSERT_GE(spans->batches.size(), 3u);
    const auto whole = TvaDecoder::Decode(text, std::numeric_limits<std::size_t>::max());
    const auto apart = TvaDecoder::Decode(text, 0);
    ASSERT_EQ(apart->GetAnnotations().size(), count);
    EXPECT_EQ(TvaEncoder::Encode(*apart), TvaEncoder::Encode(*whole));

    // An empty item beside the first item of each batch.
    std::size_t first = 0;
    for (const std::string_view batch : spans->batches) {
        for (const std::size_t doubled : {first, first + 1}) {
            if (doubled > 0 && doubled < count) {
                EXPECT_TRUE(sameError(document(count, doubled))) << doubled;
            }
        }
        first += static_cast<std::size_t>(std::count(batch.begin(), batch.end(), '{')) / 2;  // two objects per item
    }
    // A comma after the last item, once where a batch is cut at it.
    std::size_t cutAtTrailingComma = 0;
    for (std::size_t n = count; n < count + 1000 && cutAtTrailingComma == 0; ++n) {
        const auto trailing = Detail::FindAnnotationSpans(document(n, n), TvaDecoder::BatchBytes);
        if (trailing && trailing->batches.back().empty()) cutAtTrailingComma = n;
    }
    ASSERT_NE(cutAtTrailingComma, 0u);
    EXPECT_TRUE(sameError(document(cutAtTrailingComma, cutAtTrailingComma)));
    EXPECT_TRUE(sameError(document(count, count)));
}

TEST(TvaDecoder, ParentKindsPerVersion) {
    const auto v03 = [](const char* parent) {
        return std::string(R"({"version":"0.3","annotations":[{"parent":)") + parent + "}]}";
    };
    const auto v04 = [](const char* parent) {
        return std::string(R"({"version":"0.4","annotations":[{"parent":)") + parent + "}]}";
    };
    // Unlike the 0.3 and 0.4 texts, this one needs "type":"node": in 0.5 the parent belongs to
    // nodes, and on a relationship the key is ignored whatever it holds.
    const auto v05 = [](const char* parent) {
        return std::string(R"({"version":"0.5","annotations":[{"type":"node","parent":)") + parent + "}]}";
    };
    const char* block = R"({"type":"block","id":"e5000000-0000-4000-8000-00000000000a","timestamp":"t"})";
    const char* world = R"({"location":{"latitude":1.5,"longitude":2,"altitude":-3},"type":"world"})";
    const char* map = R"({"type":"map","id":"e5000000-0000-4000-8000-00000000000a","timestamp":"t"})";

    // The annotation is copied out because the decoded document is a temporary that dies at the
    // end of this statement. A reference into it would dangle.
    const auto a03 = DecodeAs<v0_3::Tva>(v03(block))->annotations.at(0);
    ASSERT_TRUE(std::holds_alternative<BlockParent>(a03.parent));
    EXPECT_EQ(std::get<BlockParent>(a03.parent), (BlockParent{G(blockA), "t"}));
    const auto w03 = DecodeAs<v0_3::Tva>(v03(world))->annotations.at(0);
    EXPECT_EQ(std::get<WorldParent>(w03.parent).location, (Location{1.5, 2, -3}));  // "type" last is fine
    // The map parent of 0.4 carries the same id and timestamp as a block parent but is a type of
    // its own, so code handling one doesn't handle the other.
    const auto m04 = DecodeAs<v0_4::Tva>(v04(map))->annotations.at(0);
    EXPECT_EQ(std::get<v0_4::MapParent>(m04.parent), (v0_4::MapParent{G(blockA), "t"}));
    EXPECT_TRUE(std::holds_alternative<WorldParent>(DecodeAs<v0_4::Tva>(v04(world))->annotations.at(0).parent));
    const auto n05 = DecodeAs<v0_5::Tva>(v05(block))->annotations.at(0);
    EXPECT_TRUE(std::holds_alternative<BlockParent>(std::get<v0_5::Node>(n05).parent));
    // A null parent is accepted and leaves the variant at monostate, whereas an empty object is
    // refused below because it names no kind.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DecodeAs<v0_3::Tva>(v03("null"))->annotations.at(0).parent));

    // "map" belongs to 0.4 only, "block" to 0.3 and 0.5; a parent must name its kind.
    const char* refused[] = {R"({"type":"map","id":"e5000000-0000-4000-8000-00000000000a"})",
                             R"({"id":"e5000000-0000-4000-8000-00000000000a"})",
                             R"({"type":"Block"})",
                             R"({"type":null})",
                             R"({"type":1})",
                             "{}"};
    // Kinds are matched exactly, so "Block" fails. A null or numeric "type" gives this same
    // message, not the "Invalid value at" form used for wrong types elsewhere.
    for (const char* parent : refused) {
        EXPECT_EQ(DecodeError(v03(parent)), "Unsupported parent type") << parent;
        EXPECT_EQ(DecodeError(v05(parent)), "Unsupported parent type") << parent;
    }
    // 0.4 gets its own checks because the shared list holds "map", which is valid there.
    EXPECT_EQ(DecodeError(v04(block)), "Unsupported parent type");
    EXPECT_EQ(DecodeError(v04("{}")), "Unsupported parent type");
}

TEST(TvaDecoder, AnnotationKindsOfVersion05) {
    // The relationship has its "members" before its "type", so the decoder can't rely on knowing
    // the kind by the time it meets keys that depend on it.
    const auto tva = DecodeAs<v0_5::Tva>(R"({"version":"0.5","annotations":[
        {"id":"a1000000-0000-4000-8000-000000000001","type":"node","geometry":"cube"},
        {"members":["a1000000-0000-4000-8000-000000000001"],"type":"relationship","id":"a1000000-0000-4000-8000-000000000002"},
        {"id":"a1000000-0000-4000-8000-000000000003","timestamp":"plain"},
        {"id":"a1000000-0000-4000-8000-000000000004","type":null}]})");
    ASSERT_EQ(tva->annotations.size(), 4u);
    EXPECT_EQ(std::get<v0_5::Node>(tva->annotations[0]).geometry, "cube");
    EXPECT_EQ(std::get<v0_5::Relationship>(tva->annotations[1]).members, std::vector<Guid>{G(nodeId)});
    EXPECT_EQ(std::get<v0_5::Annotation>(tva->annotations[2]).timestamp, "plain");  // no "type": neither kind
    // A null "type" is treated like a missing one, so both give a plain annotation.
    EXPECT_TRUE(std::holds_alternative<v0_5::Annotation>(tva->annotations[3]));

    // The interface lists every annotation in document order.
    const auto annotations = tva->GetAnnotations();
    ASSERT_EQ(annotations.size(), 4u);
    EXPECT_EQ(annotations[0]->GetID(), G(nodeId));
    EXPECT_EQ(annotations[3]->GetID().ToString(), "a1000000-0000-4000-8000-000000000004");

    // Once "type" is present and not null it must be exactly "node" or "relationship". Another
    // spelling, a number or an object is refused, not downgraded to a plain annotation.
    for (const char* kind : {R"("box")", R"("Node")", "5", "{}"}) {
        const std::string text = std::string(R"({"version":"0.5","annotations":[{"type":)") + kind + "}]}";
        EXPECT_EQ(DecodeError(text), "Unsupported annotation type") << kind;
    }
}

TEST(TvaDecoder, MissingKeysKeepTheirDefaults) {
    const auto tva = DecodeAs<v0_5::Tva>(R"({"version":"0.5",
        "blocks":[{"id":"e5000000-0000-4000-8000-00000000000a"}],
        "annotations":[{"type":"node"},{"type":"relationship"}]})");
    EXPECT_EQ(tva->generatedBy, "");
    EXPECT_TRUE(tva->extensions.OnNone());
    const v0_5::Block& block = tva->blocks.at(0);
    EXPECT_EQ(block.id, G(blockA));
    EXPECT_EQ(block.timestamp, "");
    // An absent location and an absent transform stay distinguishable from zero values, which
    // matters because latitude 0, longitude 0 is a real place.
    EXPECT_TRUE(block.location.OnNone());
    EXPECT_FALSE(block.transform.has_value());
    EXPECT_FALSE(block.keepTransform);

    const auto& node = std::get<v0_5::Node>(tva->annotations.at(0));
    // A missing id reads as the empty GUID without an error, while an id that is present but null
    // is refused, as the type table below shows.
    EXPECT_TRUE(node.id.IsEmpty());
    EXPECT_TRUE(node.featureType.OnNone());
    EXPECT_TRUE(node.properties.OnNone());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(node.parent));
    // Without a stored transform the node stands at the origin, unrotated, at unit scale.
    EXPECT_EQ(node.transform, (Transform{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}));
    EXPECT_TRUE(std::get<v0_5::Relationship>(tva->annotations.at(1)).members.empty());

    // A 0.3 transform with missing keys keeps the zero defaults: decoding never repairs.
    const auto v03 = DecodeAs<v0_3::Tva>(R"({"version":"0.3","annotations":[{"transform":{"position":{"x":2}}}]})");
    // The given x = 2 is kept and everything else stays 0, including a rotation of four zeros and
    // a zero scale. The filling with identity and unit scale seen above belongs to 0.5 nodes, so
    // code using 0.3 transforms must expect these zeros.
    EXPECT_EQ(v03->annotations.at(0).transform, (Transform{{2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}}));
    EXPECT_TRUE(v03->blocks.empty());
}

TEST(TvaDecoder, NullsReadAsEmptyWhereAReferenceMayBeNull) {
    // Null is accepted for strings, lists, the parent and the optional parts. It is not accepted
    // for GUIDs, numbers or a transform's position.
    const auto v03 = DecodeAs<v0_3::Tva>(R"({"version":"0.3","blocks":null,"annotations":[
        {"name":null,"timestamp":null,"geometry":null,"parent":null,"transform":null}]})");
    const v0_3::Annotation& annotation = v03->annotations.at(0);
    // A null string becomes "", so after decoding it can't be told apart from a missing or an
    // empty one.
    EXPECT_EQ(annotation.name, "");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(annotation.parent));
    EXPECT_FALSE(annotation.transform.has_value());

    const auto v05 = DecodeAs<v0_5::Tva>(R"({"version":"0.5","extensions":null,"blocks":[
        {"location":null,"transform":null}],"annotations":[
        {"type":"node","featureType":null,"properties":null,"transform":{"position":{"x":1,"y":2,"z":3},"rotation":null,"scale":null}}]})");
    EXPECT_TRUE(v05->extensions.OnNone());
    EXPECT_TRUE(v05->blocks.at(0).location.OnNone());
    const auto& node = std::get<v0_5::Node>(v05->annotations.at(0));
    EXPECT_TRUE(node.featureType.OnNone());
    EXPECT_TRUE(node.properties.OnNone());
    // A node holds its transform twice: storedTransform mirrors the document, gaps included, while
    // transform is the filled-in form meant for use. The null rotation therefore stays none here
    // and becomes the identity in the next check.
    EXPECT_TRUE(node.storedTransform.rotation.OnNone());
    EXPECT_EQ(node.transform, (Transform{{1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}}));
}

TEST(TvaDecoder, LoadTransformFillsRotationAndScaleSeparately) {
    // The three nodes lack both parts, the scale alone and the rotation alone. Filling the
    // defaults only when both are missing would pass the first and fail the other two.
    const auto tva = DecodeAs<v0_5::Tva>(R"({"version":"0.5","annotations":[
        {"type":"node","geometry":"point","transform":{"position":{"x":4,"y":0,"z":1E-05}}},
        {"type":"node","geometry":"cube","transform":{"position":{"x":1,"y":2,"z":3},"rotation":{"x":0,"y":0.7071068,"z":0,"w":0.7071068}}},
        {"type":"node","geometry":"cube","transform":{"position":{"x":1,"y":2,"z":3},"scale":{"x":2,"y":2,"z":2}}}]})");
    const auto& point = std::get<v0_5::Node>(tva->annotations[0]);
    // The document's 1E-05 is compared with the float literal 1e-5f, so the decoded number must
    // end up as the float nearest to it.
    EXPECT_EQ(point.transform, (Transform{{4, 0, 1e-5f}, {0, 0, 0, 1}, {1, 1, 1}}));
    const auto& rotated = std::get<v0_5::Node>(tva->annotations[1]);
    EXPECT_EQ(rotated.transform.rotation, (Vector4F{0, 0.7071068f, 0, 0.7071068f}));
    EXPECT_EQ(rotated.transform.scale, (Vector3F{1, 1, 1}));
    const auto& scaled = std::get<v0_5::Node>(tva->annotations[2]);
    EXPECT_EQ(scaled.transform.rotation, (Vector4F{0, 0, 0, 1}));
    EXPECT_EQ(scaled.transform.scale, (Vector3F{2, 2, 2}));
}

TEST(TvaDecoder, UnknownKeysAreIgnoredWhateverTheyHold) {
    // "Id" differs from "id" in case alone and holds a number. If keys were matched without regard
    // to case, it would fail as a bad GUID.
    const auto tva =
        DecodeAs<v0_5::Tva>(R"({"$type":"Tessel.Vela.Tva.v0_5.Tva","version":"0.5","extra":{"deep":[1,{"a":null}]},
        "blocks":[{"id":"e5000000-0000-4000-8000-00000000000a","Id":5,"keepTransform":true}],
        "annotations":[{"type":"relationship","geometry":5,"parent":"nowhere","transform":[],
                        "members":["e5000000-0000-4000-8000-00000000000a"]}]})");
    EXPECT_TRUE(tva->blocks.at(0).keepTransform);
    // "geometry", "parent" and "transform" are node keys holding wrong types here. On a
    // relationship they are unknown keys, so they must be skipped before their types are checked.
    EXPECT_EQ(std::get<v0_5::Relationship>(tva->annotations.at(0)).members.size(), 1u);
    // 0.4 documents have no block list; a "blocks" key is not theirs.
    EXPECT_TRUE(DecodeAs<v0_4::Tva>(R"({"version":"0.4","blocks":"x","annotations":[]})")->annotations.empty());
}

TEST(TvaDecoder, AcceptsAnyJsonNumberForNumberFields) {
    // The altitude is 2^64 - 1, too large for a signed 64-bit integer, so it has to reach the
    // double without overflowing on the way. The value 3e-50 is below the smallest float and may
    // become 0, while 3e38 still lies under the float maximum of about 3.4e38.
    const auto tva = DecodeAs<v0_3::Tva>(R"({"version":"0.3","blocks":[{"location":
        {"latitude":-0.0,"longitude":1.2e2,"altitude":18446744073709551615}}],"annotations":[{"transform":
        {"position":{"x":1,"y":1.0,"z":-9223372036854775808},"rotation":{"x":1E-05,"y":0.1,"z":3e-50,"w":3e38}}}]})");
    const Location location = tva->blocks.at(0).location.Value();
    // The sign bit is tested because -0.0 == 0.0 is true, so a plain comparison would not notice a
    // lost sign.
    EXPECT_TRUE(std::signbit(location.latitude));
    EXPECT_EQ(location.longitude, 120.0);
    EXPECT_EQ(location.altitude, 18446744073709551615.0);
    const Transform transform = tva->annotations.at(0).transform.value();
    // z is -2^63, a power of two and therefore exact as a float, so equality is a fair test.
    EXPECT_EQ(transform.position, (Vector3F{1, 1, -9223372036854775808.0f}));
    EXPECT_EQ(transform.rotation.x, 1e-5f);
    EXPECT_EQ(transform.rotation.y, 0.1f);
    EXPECT_EQ(transform.rotation.z, 0.0f);
    EXPECT_EQ(transform.rotation.w, 3e38f);
}

// A document with a wrongly typed or out-of-range value and the complete message expected for it.
struct TypeCase {
    const char* document;
    const char* error;
};

TEST(TvaDecoder, WrongValueTypesNameTheirPlace) {
    // Paths join keys with dots and give list positions from 0 in brackets: in the third row the
    // empty first block passes and the bad id is blocks[1].id. Whether null is allowed depends on
    // the place: a block's location may be null, a world parent's may not. The rows without a
    // "type" show that plain annotations have their "properties" and "featureType" checked too.
    const TypeCase cases[] = {
        {R"({"version":"0.3","blocks":{}})", "Invalid value at blocks: expected a list"},
        {R"({"version":"0.3","blocks":[null]})", "Invalid value at blocks[0]: expected an object"},
        {R"({"version":"0.3","blocks":[{},{"id":"e5"}]})", "Invalid value at blocks[1].id: expected a GUID string"},
        {R"({"version":"0.3","blocks":[{"id":null}]})", "Invalid value at blocks[0].id: expected a GUID string"},
        {R"({"version":"0.3","blocks":[{"location":{"latitude":"1"}}]})",
         "Invalid value at blocks[0].location.latitude: expected a number"},
        {R"({"version":"0.3","annotations":[{"name":5}]})", "Invalid value at annotations[0].name: expected a string"},
        {R"({"version":"0.3","annotations":[{"transform":"x"}]})",
         "Invalid value at annotations[0].transform: expected an object"},
        {R"({"version":"0.4","annotations":[{"transform":{"rotation":{"w":null}}}]})",
         "Invalid value at annotations[0].transform.rotation.w: expected a number"},
        {R"({"version":"0.4","annotations":[{"parent":{"type":"world","location":null}}]})",
         "Invalid value at annotations[0].parent.location: expected an object"},
        // Values a placed annotation cannot have: beyond the float range, off the earth.
        {R"({"version":"0.3","annotations":[{"transform":{"position":{"x":1e39}}}]})",
         "Invalid value at annotations[0].transform.position.x: expected a number within the float range"},
        {R"({"version":"0.5","annotations":[{"type":"node","transform":{"scale":{"y":-1e300}}}]})",
         "Invalid value at annotations[0].transform.scale.y: expected a number within the float range"},
        {R"({"version":"0.3","blocks":[{"location":{"latitude":90.5}}]})",
         "Invalid value at blocks[0].location.latitude: expected a latitude from -90 to 90 degrees"},
        {R"({"version":"0.4","annotations":[{"parent":{"type":"world","location":{"longitude":-181}}}]})",
         "Invalid value at annotations[0].parent.location.longitude: expected a longitude from -180 to 180 degrees"},
        {R"({"version":"0.5","generatedBy":["x"]})", "Invalid value at generatedBy: expected a string"},
        {R"({"version":"0.5","extensions":["a",1]})", "Invalid value at extensions[1]: expected a string"},
        {R"({"version":"0.5","blocks":[{"keepTransform":1}]})",
         "Invalid value at blocks[0].keepTransform: expected true or false"},
        {R"({"version":"0.5","annotations":[{"type":"node","transform":{"position":null}}]})",
         "Invalid value at annotations[0].transform.position: expected an object"},
        {R"({"version":"0.5","annotations":[{"type":"node","transform":{"scale":[1,1,1]}}]})",
         "Invalid value at annotations[0].transform.scale: expected an object"},
        {R"({"version":"0.5","annotations":[{"type":"relationship","members":["e5000000-0000-4000-8000-00000000000a",7]}]})",
         "Invalid value at annotations[0].members[1]: expected a GUID string"},
        {R"({"version":"0.5","annotations":[{"properties":[]}]})",
         "Invalid value at annotations[0].properties: expected an object"},
        {R"({"version":"0.5","annotations":[{"featureType":false}]})",
         "Invalid value at annotations[0].featureType: expected a string"},
        {R"({"version":"0.5","version":"0.x"})", "Invalid document: the version \"0.x\" does not parse"},
        {R"({"version":"0.x","version":"0.5"})", "Invalid value at version: expected a version string"},
    };
    // Messages are compared whole, so rewording one means changing its row. The last two rows show
    // that the last "version" decides how the document is read, but an earlier one is still
    // checked as a field: "0.x" before "0.5" fails at the path "version", not with the
    // document-level message.
    for (const auto& c : cases) EXPECT_EQ(DecodeError(c.document), c.error) << c.document;
}

TEST(TvaDecoder, KeysInAnyOrderAndTheLastOfARepeatedKeyWins) {
    const auto tva = DecodeAs<v0_5::Tva>(R"({"annotations":[{"properties":{"name":"a","name":"b","x":1},
        "timestamp":"first","geometry":"point","timestamp":"second","type":"node"}],"version":"0.5"})");
    const auto& node = std::get<v0_5::Node>(tva->annotations.at(0));
    EXPECT_EQ(node.timestamp, "second");
    EXPECT_EQ(node.Name().Value(), "b");
    // The repeated property keeps its first place.
    EXPECT_EQ(node.properties.Value().Members().front().first, "name");
    EXPECT_EQ(node.properties.Value().Size(), 2u);

    // A repeated transform replaces the whole stored transform, parts it leaves out included.
    const auto moved = DecodeAs<v0_5::Tva>(R"({"version":"0.5","annotations":[{"type":"node","geometry":"cube",
        "transform":{"rotation":{"x":1,"y":0,"z":0,"w":0},"position":{"x":1}},"transform":{"position":{"y":2}}}]})");
    EXPECT_EQ(std::get<v0_5::Node>(moved->annotations.at(0)).storedTransform,
              (v0_5::PartialTransform{{0, 2, 0}, Optional<Vector4F>::CreateNone(), Optional<Vector3F>::CreateNone()}));
}

// A repeated "type" names the kind by its last value, wherever the first one stands; the fields are
// read as that kind's (a field only the other kind has is ignored, whatever it holds).
TEST(TvaDecoder, TheLastOfARepeatedTypeNamesTheKind) {
    const auto annotation = [](const std::string& fields) {
        return R"({"version":"0.5","annotations":[{"id":"a1000000-0000-4000-8000-000000000001"},{)" + fields + "}]}";
    };
    const auto relationship = DecodeAs<v0_5::Tva>(annotation(
        R"("type":"node","geometry":5,"members":["a1000000-0000-4000-8000-000000000001"],"type":"relationship")"));
    EXPECT_EQ(std::get<v0_5::Relationship>(relationship->annotations.at(1)).members, std::vector<Guid>{G(nodeId)});
    const auto node =
        DecodeAs<v0_5::Tva>(annotation(R"("type":"relationship","members":7,"type":"node","geometry":"cube")"));
    EXPECT_EQ(std::get<v0_5::Node>(node->annotations.at(1)).geometry, "cube");
    const auto renamed = DecodeAs<v0_5::Tva>(annotation(R"("type":"spline","geometry":"point","type":"node")"));
    EXPECT_EQ(std::get<v0_5::Node>(renamed->annotations.at(1)).geometry, "point");
    const auto plain = DecodeAs<v0_5::Tva>(annotation(R"("type":"node","timestamp":"t","type":null)"));
    EXPECT_EQ(std::get<v0_5::Annotation>(plain->annotations.at(1)).timestamp, "t");

    EXPECT_EQ(DecodeError(annotation(R"("type":"node","geometry":5,"type":"spline")")), "Unsupported annotation type");
    EXPECT_EQ(DecodeError(annotation(R"("type":"node","geometry":5,"type":"node")")),
              "Invalid value at annotations[1].geometry: expected a string");
    EXPECT_EQ(DecodeError(annotation(R"("type":"node","geometry":5)")),
              "Invalid value at annotations[1].geometry: expected a string");

    // The same for a node's parent.
    const auto parentOf = [&](const std::string& parent) {
        const auto tva = DecodeAs<v0_5::Tva>(annotation(R"("type":"node","parent":{)" + parent + "}"));
        return std::get<v0_5::Node>(tva->annotations.at(1)).parent;
    };
    EXPECT_EQ(parentOf(R"("type":"world","location":5,"type":"block","id":"a1000000-0000-4000-8000-000000000001")"),
              v0_5::Parent(BlockParent{G(nodeId), ""}));
    EXPECT_EQ(parentOf(R"("type":"block","id":5,"type":"world","location":{"latitude":1})"),
              v0_5::Parent(WorldParent{Location{1, 0, 0}}));
    EXPECT_EQ(DecodeError(annotation(R"("type":"node","parent":{"type":"block","id":"x","type":"map"})")),
              "Unsupported parent type");
    EXPECT_EQ(DecodeError(annotation(R"("type":"node","parent":{"type":"block","id":"x","type":"block"})")),
              "Invalid value at annotations[1].parent.id: expected a GUID string");
}

TEST(TvaDecoder, BlockParentNamingNoBlockIsKeptAsItIs) {
    // The block list is empty while the parent names a block. Decoding doesn't resolve references,
    // so code that looks up a parent's block must cope with finding none.
    const auto tva =
        DecodeAs<v0_5::Tva>(R"({"version":"0.5","blocks":[],"annotations":[{"type":"node","geometry":"cube",
        "parent":{"type":"block","id":"e5000000-0000-4000-8000-00000000000a","timestamp":"t"}}]})");
    EXPECT_TRUE(tva->blocks.empty());
    EXPECT_EQ(std::get<BlockParent>(std::get<v0_5::Node>(tva->annotations.at(0)).parent).id, G(blockA));
}

TEST(TvaDecoder, DecodingTwiceYieldsEqualRecords) {
    // The text has one annotation of each of the three 0.5 kinds as well as nested properties, so
    // the equality below reaches into each alternative of the variant.
    const std::string text = R"({"version":"0.5","generatedBy":"g","extensions":["p:n#1.0.0"],
        "blocks":[{"id":"e5000000-0000-4000-8000-00000000000a","location":{"latitude":1,"longitude":2,"altitude":3},"keepTransform":true}],
        "annotations":[{"type":"node","geometry":"point","transform":{"position":{"x":1,"y":2,"z":3}},"properties":{"name":"\u5165\u53e3","n":[1,2.5,{"k":null}]}},
        {"type":"relationship","members":["e5000000-0000-4000-8000-00000000000a"],"properties":{"category":"route"}},{"id":"a1000000-0000-4000-8000-000000000001"}]})";
    const auto first = DecodeAs<v0_5::Tva>(text);
    const auto second = DecodeAs<v0_5::Tva>(text);
    EXPECT_EQ(*first, *second);
    // and the records' equality does see a difference
    second->blocks.at(0).keepTransform = false;
    EXPECT_FALSE(*first == *second);
}

TEST(TvaDecoder, BytesAreDecodedAsUtf8AfterAnyByteOrderMark) {
    const std::string text = R"({"version":"0.4","annotations":[{"name":"入口"}]})";
    // EF BB BF is the UTF-8 byte order mark. Left in place, it would stand before the opening
    // brace and make the text invalid JSON.
    std::vector<std::uint8_t> bytes{0xEF, 0xBB, 0xBF};
    bytes.insert(bytes.end(), text.begin(), text.end());
    const auto fromBytes = TvaDecoder::Decode(std::span<const std::uint8_t>(bytes));
    const auto* typed = dynamic_cast<const v0_4::Tva*>(fromBytes.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->annotations.at(0).name, "入口");
    // The bytes with the mark and the text without it must give equal records, so the mark leaves
    // no trace in the result.
    EXPECT_EQ(*typed, *DecodeAs<v0_4::Tva>(text));

    // 0xC3 opens a two-byte sequence, but the next byte is the closing quote and not a
    // continuation byte. The sequence must be refused, not replaced by a substitute character.
    const std::vector<std::uint8_t> broken{'{', '"', 'v', 0xC3, '"', ':', '1', '}'};
    EXPECT_EQ(ErrorOf([&] { TvaDecoder::Decode(std::span<const std::uint8_t>(broken)); }).rfind("Invalid JSON: ", 0),
              0u);
}

}  // namespace
}  // namespace Tessel::Vela::Tva
