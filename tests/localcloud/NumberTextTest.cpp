// The numbers of a request's text fields: the JSON grammar, finite values, underflow to the nearest.
#include "routes/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Tessel::Vela::LocalCloud {
namespace {

TEST(NumberTextTest, TheJsonNumberGrammarWithFiniteValues) {
    const struct Case {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, -0.0},
        {"1000.5", true, 1000.5},
        {"-2.5e3", true, -2500},
        {"1E+2", true, 100},
        {"1e-05", true, 1e-5},
        // Too small for a double: the nearest one, as a JSON reader makes it.
        {"5e-324", true, std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072014e-308", true, 2.2250738585072014e-308},
        {"1e-400", true, 0},
        {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
        {"18446744073709551615", true, 18446744073709551615.0},
        {"-9223372036854775808", true, -9223372036854775808.0},
        // Refused: beyond the double range, beyond 64-bit integers, and texts outside the grammar.
        {"1e400", false, 0},
        {"18446744073709551616", false, 0},
        {"-9223372036854775809", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+1", false, 0},
        {".5", false, 0},
        {"1.", false, 0},
        {"01", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"0x10", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"1 ", false, 0},
        {" 1", false, 0},
        {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        double value = 12345;
        EXPECT_EQ(ParseNumber(c.text, value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud
