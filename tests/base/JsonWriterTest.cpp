#include "base/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace Tessel::Engine {
namespace {

TEST(JsonWriterTest, NestedContainersGetCommasInPlace) {
    JsonWriter writer;
    writer.BeginObject()
        .Key("name")
        .String("Canvas")
        .Key("children")
        .BeginArray()
        .Int(1)
        .BeginObject()
        .EndObject()
        .BeginArray()
        .EndArray()
        .Null()
        .EndArray()
        .Key("active")
        .Bool(false)
        .Key("value")
        .Double(0.5)
        .EndObject();
    EXPECT_EQ(writer.text(), R"({"name":"Canvas","children":[1,{},[],null],"active":false,"value":0.5})");
}

TEST(JsonWriterTest, IndentedLayoutPutsEachValueOnItsOwnLine) {
    JsonWriter writer(JsonWriter::Layout::Indented);
    writer.BeginObject()
        .Key("frames")
        .Int(3)
        .Key("sidecar")
        .BeginObject()
        .Key("present")
        .Bool(true)
        .EndObject()
        .Key("empty")
        .BeginArray()
        .EndArray()
        .Key("list")
        .BeginArray()
        .Int(1)
        .BeginObject()
        .EndObject()
        .EndArray()
        .EndObject();
    EXPECT_EQ(writer.text(),
              "{\n"
              "  \"frames\": 3,\n"
              "  \"sidecar\": {\n"
              "    \"present\": true\n"
              "  },\n"
              "  \"empty\": [],\n"
              "  \"list\": [\n"
              "    1,\n"
              "    {}\n"
              "  ]\n"
              "}");
}

TEST(JsonWriterTest, StringEscapes) {
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {"\u4e2d\u6587", "\"\u4e2d\u6587\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonWriter::Quote(c.input), c.expected) << c.input;
}

TEST(JsonWriterTest, DoublesRoundTripAndNonFiniteIsNull) {
    JsonWriter writer;
    writer.BeginArray().Double(0.1).Double(-1e-7).Double(std::numeric_limits<double>::infinity()).EndArray();
    EXPECT_EQ(writer.text(), "[0.1,-1e-07,null]");
}

}  // namespace
}  // namespace Tessel::Engine
