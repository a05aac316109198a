// Number text of annotation documents: shortest round-trip digits in the general format.
#include "validation/tva/TvaError.h"
#include "validation/tva/TvaNumberWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace Tessel::Vela::Tva {
namespace {

struct FloatCase {
    float value;
    const char* text;
};

TEST(TvaNumberWriter, FloatForms) {
    const FloatCase cases[] = {
        {0.1f, "0.1"},  // shortest, not the nine-digit 0.100000001
        {1.0f, "1"},    // whole values have no fraction
        {-1.5f, "-1.5"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {100.0f, "100"},
        {0.0001f, "0.0001"},  // exponent -4 still fixed
        {0.00012345f, "0.00012345"},
        {1e-5f, "1E-05"},  // exponent -5: capital E, sign, two digits
        {2.5e-5f, "2.5E-05"},
        {-2.5e-7f, "-2.5E-07"},
        {123456.7f, "123456.7"},
        {16777216.0f, "16777216"},
        {1e8f, "100000000"},  // nine whole digits are still fixed for float
        {123456789.0f, "123456790"},
        {1e9f, "1E+09"},  // ten whole digits take an exponent
        {1.5e10f, "1.5E+10"},
        {1.0f / 3.0f, "0.33333334"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::min(), "1.1754944E-38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {0.7071068f, "0.7071068"},
        // The one float whose shortest text reads back wrong through a double: a digit more.
        {7.038531e-26f, "7.0385307E-26"},
        {-7.038531e-26f, "-7.0385307E-26"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << "float " << c.text;
}

struct DoubleCase {
    double value;
    const char* text;
};

TEST(TvaNumberWriter, DoubleForms) {
    const DoubleCase cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {31.2304, "31.2304"},
        {121.47375, "121.47375"},
        {-0.0, "-0"},
        {4.0, "4"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {1e16, "10000000000000000"},  // seventeen whole digits are still fixed for double
        {1e17, "1E+17"},
        {123456789.123, "123456789.123"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {-1.25e-100, "-1.25E-100"},
    };
    for (const auto& c : cases) EXPECT_EQ(DoubleText(c.value), c.text) << "double " << c.text;
}

// Every finite value written reads back to the same bits.
TEST(TvaNumberWriter, RandomValuesReadBackExactly) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const auto floatBits = static_cast<std::uint32_t>(random());
        const float f = std::bit_cast<float>(floatBits);
        if (std::isfinite(f)) {
            const std::string text = FloatText(f);
            float back = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
            ASSERT_EQ(result.ec, std::errc()) << text;
            ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back), floatBits) << text;
            // Readers take float fields as doubles first; that way must give the same float too.
            double wide = 0;
            std::from_chars(text.data(), text.data() + text.size(), wide);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(NarrowToFloat(wide)), floatBits) << text;
        }
        const std::uint64_t doubleBits = random();
        const double d = std::bit_cast<double>(doubleBits);
        if (std::isfinite(d)) {
            const std::string text = DoubleText(d);
            double back = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
            ASSERT_EQ(result.ec, std::errc()) << text;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(back), doubleBits) << text;
        }
    }
}

TEST(TvaNumberWriter, NonFiniteValuesAreRefused) {
    EXPECT_THROW(FloatText(std::numeric_limits<float>::infinity()), TvaError);
    EXPECT_THROW(FloatText(-std::numeric_limits<float>::infinity()), TvaError);
    EXPECT_THROW(DoubleText(std::numeric_limits<double>::quiet_NaN()), TvaError);
    try {
        DoubleText(-std::numeric_limits<double>::infinity());
        FAIL() << "no error";
    } catch (const TvaError& error) {
        EXPECT_STREQ(error.what(), "Cannot write a number that is not finite: -Infinity");
    }
}

TEST(TvaNumberWriter, NarrowToFloatRoundsToNearestAndSaturatesToInfinity) {
    EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
    EXPECT_EQ(NarrowToFloat(3.4028235e38), std::numeric_limits<float>::max());
    // Just below the halfway point above the largest float still rounds down to it.
    EXPECT_EQ(NarrowToFloat(std::nextafter(0x1.ffffffp+127, 0.0)), std::numeric_limits<float>::max());
    EXPECT_EQ(NarrowToFloat(0x1.ffffffp+127), std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(1e-50), 0.0f);
}

}  // namespace
}  // namespace Tessel::Vela::Tva
