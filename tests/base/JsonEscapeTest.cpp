// The one JSON string escaper, in its two forms.
#include "base/JsonEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessel::Engine {
namespace {

std::string Quoted(std::string_view text, JsonCharacters characters) {
    std::string out = "x";  // appends, never replaces
    AppendJsonString(out, text, characters);
    return out;
}

struct Case {
    std::string text;
    std::string utf8;
    std::string ascii;
};

TEST(JsonEscapeTest, BothFormsEscapeTheSameShortFormsAndDifferBeyondAscii) {
    const Case cases[] = {
        {"plain", R"(x"plain")", R"(x"plain")"},
        {"a\"b\\c\b\f\n\r\t", R"(x"a\"b\\c\b\f\n\r\t")", R"(x"a\"b\\c\b\f\n\r\t")"},
        {std::string("\x01\x1f", 2), R"(x"\u0001\u001f")", R"(x"\u0001\u001f")"},
        {std::string(1, '\0'), R"(x"\u0000")", R"(x"\u0000")"},
        {"\x7f", "x\"\x7f\"", R"(x"\u007f")"},
        {"入口", "x\"入口\"", R"(x"\u5165\u53e3")"},
        {"\xF0\x9F\x98\x80", "x\"\xF0\x9F\x98\x80\"", R"(x"\ud83d\ude00")"},  // beyond U+FFFF: a surrogate pair
        {"a\xFF"
         "b",
         "x\"a\xFF"
         "b\"",
         R"(x"a\ufffdb")"},                                                 // not UTF-8
        {"\xC0\xAF", "x\"\xC0\xAF\"", R"(x"\ufffd\ufffd")"},                // overlong
        {"\xED\xA0\x80", "x\"\xED\xA0\x80\"", R"(x"\ufffd\ufffd\ufffd")"},  // a surrogate code point
        {"\xE5\x85", "x\"\xE5\x85\"", R"(x"\ufffd\ufffd")"},                // cut short
        {"", R"(x"")", R"(x"")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quoted(c.text, JsonCharacters::Utf8), c.utf8) << c.text;
        EXPECT_EQ(Quoted(c.text, JsonCharacters::Ascii), c.ascii) << c.text;
    }
}

}  // namespace
}  // namespace Tessel::Engine
