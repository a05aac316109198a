// Outside text on its way to a terminal: no control character gets through as itself.
#include "base/TerminalText.h"

#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

TEST(TerminalTextTest, ControlsAreShownAsEscapesAndTheRestStays) {
    const struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text, 中文 and ü", "plain text, 中文 and ü"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"over\rwritten", "over\\x0dwritten"},
        {"back\bspace and \x7f", "back\\x08space and \\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"C1 \xc2\x9b"
         "2J and \xc2\x85",
         "C1 \\x9b2J and \\x85"},
        {"\xc2\xa0no-break space", "\xc2\xa0no-break space"},
        {"cut \xc2", "cut \xc2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ForTerminal(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace Tessel::Engine
