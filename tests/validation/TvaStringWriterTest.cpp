// String text of annotation documents: escapes and \u forms for everything outside printable ASCII.
#include "validation/tva/TvaStringWriter.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Tva {
namespace {

struct StringCase {
    std::string_view input;
    const char* written;
};

TEST(TvaStringWriter, Escapes) {
    using namespace std::string_view_literals;
    const StringCase cases[] = {
        {"", R"("")"},
        {"Exit 2/B", R"("Exit 2/B")"},  // the slash stays as it is
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"\0"sv, R"("\u0000")"},
        {"~\x7f", R"("~\u007f")"},              // DEL is outside the printable range
        {"\u5165\u53e3", R"("\u5165\u53e3")"},  // 入口
        {"caf\u00e9", R"("caf\u00e9")"},
        {"\u2028", R"("\u2028")"},
        {"\uFEFF", R"("\ufeff")"},
        {"\U0001F600", R"("\ud83d\ude00")"},  // beyond U+FFFF: the surrogate pair
        {"\U0010FFFF", R"("\udbff\udfff")"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedString(c.input), c.written) << c.written;
}

TEST(TvaStringWriter, IllFormedUtf8BecomesReplacementCharacters) {
    const StringCase cases[] = {
        {"\xff", R"("\ufffd")"},
        {"a\x80z", R"("a\ufffdz")"},
        {"\xe5\x85", R"("\ufffd\ufffd")"},  // cut short
        {"\xe5\x85"
         "A",
         R"("\ufffd\ufffdA")"},
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                      // overlong
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedString(c.input), c.written) << c.written;
}

TEST(TvaStringWriter, AppendsToExistingText) {
    std::string out = "{\"name\":";
    AppendQuotedString(out, "\u524d\u53f0");
    EXPECT_EQ(out, R"({"name":"\u524d\u53f0")");
}

}  // namespace
}  // namespace Tessel::Vela::Tva
