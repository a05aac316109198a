// A result set's button shows the end of the set's name, cut at whole characters.
#include "framestream/deskreplay/ReplaySlotLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessel::Vela::Validation {
namespace {

TEST(ReplaySlotLabelsTest, TheEndOfANameKeepsWholeCharactersBehindAnEllipsis) {
    const struct {
        std::string name;
        std::size_t keep;
        std::string shown;
    } cases[] = {
        {"walk-results-second-set", 12, "…-second-set"},
        {"results", 12, "results"},            // short enough: as it is
        {"abcdef", 6, "abcdef"},               // exactly as long as kept
        {"abcdef", 0, "abcdef"},               // nothing to keep: left whole
        {"回放结果第二组数据", 4, "…组数据"},  // three-byte characters, never split
        {"set-😀-1", 3, "…-1"},                 // a four-byte character before the kept end
        {"😀😀😀", 2, "…😀"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaySlotLabels::EndOfName(c.name, c.keep), c.shown) << c.name << " keep " << c.keep;
    }
}

}  // namespace
}  // namespace Tessel::Vela::Validation
