// The record JSON form as written: number forms, string escapes, and the rules for optionals, nulls,
// enumerations, lists and dictionaries.
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace Tessel::Vela::Validation::Data {
namespace {

// Compares the text the writer appends with the exact text expected, from single numbers and
// strings up to whole records. Tables of cases cover the number and string forms, and a large
// seeded run checks the number forms against ReferenceGeneral, which lays out the digits in its
// own way. The last part writes sample records through their VisitFields to show when a member is
// left out, written as null or written empty. The Append functions add to the end of the given
// string, so a test that reuses one has to clear it.
struct FloatCase {
    float value;
    const char* text;
};

class FloatFormTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatFormTest, WritesNineSignificantDigits) {
    std::string out;
    RecordJsonWriter::AppendFloat(out, GetParam().value);
    EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Floats, FloatFormTest,
    ::testing::Values(FloatCase{0.85f, "0.850000024"}, FloatCase{0.1f, "0.100000001"}, FloatCase{1.0f, "1"},
                      FloatCase{-2.5f, "-2.5"}, FloatCase{0.0f, "0"}, FloatCase{-0.0f, "0"}, FloatCase{100.0f, "100"},
                      FloatCase{1.5e-7f, "1.50000005E-07"}, FloatCase{1e-5f, "9.99999975E-06"},
                      FloatCase{0.0001f, "9.99999975E-05"}, FloatCase{0.00012345f, "0.000123449994"},
                      FloatCase{123456789.0f, "123456792"}, FloatCase{1e9f, "1E+09"},
                      FloatCase{3.4028235e38f, "3.40282347E+38"},
                      // subnormals and the integers where floats stop being exact
                      FloatCase{1.4e-45f, "1.40129846E-45"}, FloatCase{1.17549435e-38f, "1.17549435E-38"},
                      FloatCase{16777216.0f, "16777216"}, FloatCase{16777217.0f, "16777216"}));

struct DoubleCase {
    double value;
    const char* text;
};

class DoubleFormTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleFormTest, WritesSeventeenSignificantDigits) {
    std::string out;
    RecordJsonWriter::AppendDouble(out, GetParam().value);
    EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Doubles, DoubleFormTest,
    ::testing::Values(DoubleCase{0.1, "0.10000000000000001"}, DoubleCase{0.3, "0.29999999999999999"},
                      DoubleCase{1.5e-7, "1.4999999999999999E-07"},
                      DoubleCase{9.5367431640625e-07, "9.5367431640625E-07"},  // 2^-20, exact
                      DoubleCase{1.5 * std::ldexp(1.0, -30), "1.3969838619232178E-09"}, DoubleCase{1e20, "1E+20"},
                      DoubleCase{1e16, "10000000000000000"}, DoubleCase{1e17, "1E+17"}, DoubleCase{0.0001, "0.0001"},
                      DoubleCase{1e-5, "1.0000000000000001E-05"}, DoubleCase{123.456, "123.456"},
                      DoubleCase{-1234.5678, "-1234.5678"}, DoubleCase{0.0, "0"}, DoubleCase{1e-300, "1E-300"},
                      DoubleCase{std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
                      // negative zero, subnormals, integers near 2^53, where a sixteen- and a
                      // seventeen-digit integer meet, the last number before the scientific form
                      DoubleCase{-0.0, "0"}, DoubleCase{5e-324, "4.9406564584124654E-324"},
                      DoubleCase{2.2250738585072009e-308, "2.2250738585072009E-308"},
                      DoubleCase{2.2250738585072014e-308, "2.2250738585072014E-308"},
                      DoubleCase{9007199254740991.0, "9007199254740991"},
                      DoubleCase{9007199254740992.0, "9007199254740992"},
                      DoubleCase{9007199254740994.0, "9007199254740994"}, DoubleCase{1e16 + 2, "10000000000000002"},
                      DoubleCase{18014398509481988.0, "18014398509481988"},
                      DoubleCase{0.000099999999999999991, "9.9999999999999991E-05"}, DoubleCase{9.5, "9.5"},
                      DoubleCase{1023.9999999999999, "1023.9999999999999"}));

// General notation by way of the C library's correctly rounded "%.*e", laid out independently of the
// writer: the reference for values of every magnitude and digit pattern.
std::string ReferenceGeneral(double value, int precision) {
    // Also catches negative zero, which "%.*e" would print with a minus sign.
    if (value == 0) return "0";
    char buffer[64];
    // "%.*e" counts the digits after the point, hence one less than the significant digits wanted.
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    std::string text = buffer;
    const std::size_t e = text.find('e');
    // Taken from the printed text, after rounding, so a carry such as 9.99... to 1.00... has
    // already raised the exponent. std::stoi copes with the sign and the leading zero of "-05".
    const int exponent = std::stoi(text.substr(e + 1));
    std::string mantissa = text.substr(0, e);
    std::string sign;
    if (mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    // From here on the mantissa is digits only: "1.500" becomes "1500", and without its trailing
    // zeros "15". The loop below keeps at least one digit.
    mantissa.erase(1, 1);  // the point
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    if (exponent < -4 || exponent >= precision) {
        std::string result = sign + mantissa.substr(0, 1);
        if (mantissa.size() > 1) result += "." + mantissa.substr(1);
        // The exponent has at least two digits: 7 is written as "07", 300 as it is.
        const std::string digits = std::to_string(std::abs(exponent));
        return result + "E" + (exponent < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") + digits;
    }
    // For the digits 12345 and exponent -4 this puts three zeros after the point: 0.00012345.
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    const auto integerDigits = static_cast<std::size_t>(exponent + 1);
    // Fewer digits than integer places are filled up with zeros: the digit 1 with exponent 16 gets
    // sixteen of them. Otherwise the point goes after the integer digits, so 123456 with exponent
    // 2 gives 123.456.
    if (mantissa.size() <= integerDigits) return sign + mantissa + std::string(integerDigits - mantissa.size(), '0');
    return sign + mantissa.substr(0, integerDigits) + "." + mantissa.substr(integerDigits);
}

TEST(RecordJsonWriterTest, RandomValuesMatchCorrectlyRoundedGeneralNotation) {
    // The fixed seed repeats the same sequence on each run, so a failing value can be met again.
    std::mt19937_64 random(20240501);
    std::vector<double> values;
    for (int power = -8; power <= 20; ++power) {  // around every power of ten, where rounding carries
        const double exact = std::pow(10.0, power);
        // Five neighbouring doubles: one just below the power, the power itself and three above
        // it. n is a double too, because it shares the declaration with v.
        for (double v = std::nextafter(exact, 0.0), n = 0; n < 5; v = std::nextafter(v, 1e300), ++n)
            values.push_back(v);
        // Neighbours in float precision, whose steps are far wider than those of a double.
        values.push_back(static_cast<double>(std::nextafter(static_cast<float>(exact), 0.0f)));
        values.push_back(static_cast<double>(std::nextafter(static_cast<float>(exact), 1e30f)));
    }
    // Exponents from -7 to 18 reach past both switches between plain and exponent form, for float
    // as well as for double.
    std::uniform_real_distribution<double> logMagnitude(-7.0, 18.0);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        switch (i % 3) {
        case 0: values.push_back(std::bit_cast<double>(bits)); break;  // any pattern
        case 1:                                                        // short decimals, as sensors give them
            // Gives whole numbers from -10000000 to 10000000, divided by a power of ten from 10^0
            // to 10^8.
            values.push_back(static_cast<double>(static_cast<std::int64_t>(bits % 20000001) - 10000000) /
                             std::pow(10.0, static_cast<double>(bits % 9)));
            break;
        default: values.push_back((bits & 1 ? -1 : 1) * std::pow(10.0, logMagnitude(random))); break;
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = values[i];
        // Arbitrary bit patterns include NaN and the infinities, which are written as strings and
        // have no reference text.
        if (!std::isfinite(value)) continue;
        std::string out;
        RecordJsonWriter::AppendDouble(out, value);
        // ASSERT stops at the first mismatch instead of reporting thousands, and std::hexfloat
        // shows the value without rounding.
        ASSERT_EQ(out, ReferenceGeneral(value, 17)) << std::hexfloat << value;
        // At each third index the low 32 bits of the double are taken as a float, which gives bit
        // patterns that a conversion would hardly reach. The result can be non-finite although the
        // double was finite, so it is checked again.
        const float single = i % 3 == 0
                                 ? std::bit_cast<float>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value)))
                                 : static_cast<float>(value);
        if (!std::isfinite(single)) continue;
        out.clear();
        RecordJsonWriter::AppendFloat(out, single);
        ASSERT_EQ(out, ReferenceGeneral(static_cast<double>(single), 9)) << std::hexfloat << single;
    }
}

// JSON has no number form for these values, so they are written as quoted names, which the reader
// turns back into numbers for floating fields.
TEST(RecordJsonWriterTest, NonFiniteNumbersAreWrittenAsStrings) {
    std::string out;
    RecordJsonWriter::AppendDouble(out, std::numeric_limits<double>::quiet_NaN());
    out += ' ';
    RecordJsonWriter::AppendFloat(out, std::numeric_limits<float>::infinity());
    out += ' ';
    RecordJsonWriter::AppendDouble(out, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(out, R"("NaN" "Infinity" "-Infinity")");
}

// Text and expectation are std::string, not pointers, so that a case can hold a NUL byte in the
// middle.
struct StringCase {
    const char* name;
    std::string text;
    std::string json;
};

class StringFormTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringFormTest, EscapesAsTheRecordFormDemands) {
    std::string out;
    RecordJsonWriter::AppendString(out, GetParam().text);
    EXPECT_EQ(out, GetParam().json);
}

// Anything outside printable ASCII is escaped, DEL included, with lower-case hex digits. U+1F600
// exceeds four digits: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give d83d and lower
// ten bits 0x200 give de00. Invalid UTF-8 yields one replacement character per byte, so the
// cut-off sequence of two bytes gives two and the encoded surrogate of three bytes gives three.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringFormTest,
    ::testing::Values(StringCase{"Empty", "", R"("")"},
                      StringCase{"PrintableAscii", "Hall A-1 ~{}[]/", R"("Hall A-1 ~{}[]/")"},
                      StringCase{"QuoteAndBackslash", "say \"hi\" C:\\x", R"("say \"hi\" C:\\x")"},
                      StringCase{"NamedControls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
                      StringCase{"OtherControlsAndDelete", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
                      StringCase{"NulInside", std::string("a\0b", 3), R"("a\u0000b")"},
                      StringCase{"ChineseLowerCaseHex", "\xE4\xB8\xAD\xE5\x9B\xBD", R"("\u4e2d\u56fd")"},
                      StringCase{"TwoByteCharacter", "caf\xC3\xA9", R"("caf\u00e9")"},
                      StringCase{"OutsideTheBmpAsSurrogatePair", "\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
                      StringCase{"InvalidByteBecomesReplacement", "a\xFFz", R"("a\ufffdz")"},
                      StringCase{"TruncatedSequence", "a\xE4\xB8", R"("a\ufffd\ufffd")"},
                      StringCase{"EncodedSurrogateIsInvalid", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nested in Sample to show that a record inside a record follows the same rules. Its members are
// written in the order of the visit calls.
struct Inner {
    std::int32_t a = 0;
    Tessel::Optional<std::string> note;
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("a", self.a);
        visit("note", self.note);
    }
};

// Brings together the kinds of fields the writer has to tell apart. An optional stands at each
// end, so leaving it out tests the commas both at the start and at the end of the object.
struct Sample {
    Tessel::Optional<std::int32_t> first;
    bool flag = false;
    std::int32_t count = 0;
    std::int64_t big = 0;
    AR::MotionTrackingStatus status = AR::MotionTrackingStatus::NotTracking;
    std::optional<Inner> reference;
    std::vector<Tessel::Optional<float>> values;
    std::array<float, 2> pair{};
    OrderedDictionary<double> table;
    Tessel::Optional<std::string> last;
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("first", self.first);
        visit("flag", self.flag);
        visit("count", self.count);
        visit("big", self.big);
        visit("status", self.status);
        visit("reference", self.reference);
        visit("values", self.values);
        visit("pair", self.pair);
        visit("table", self.table);
        visit("last", self.last);
    }
};

// The two kinds of optional differ when empty: a Tessel::Optional member disappears, while a
// std::optional is written as null. Lists and dictionaries keep their brackets.
TEST(RecordJsonWriterTest, EmptyRecordWritesNullReferenceAndEmptyContainers) {
    EXPECT_EQ(
        ToRecordJson(Sample{}),
        R"({"flag":false,"count":0,"big":0,"status":"NotTracking","reference":null,"values":[],"pair":[0,0],"table":{}})");
}

TEST(RecordJsonWriterTest, HoldingOptionalsLeaveNoTraceAndEmptyItemsAreSkipped) {
    Sample sample;
    sample.first = Tessel::Optional<std::int32_t>::CreateSome(-7);
    sample.flag = true;
    // Written as a subtraction because 2147483648 does not fit into an int, so its negation would
    // not be an int literal.
    sample.count = -2147483647 - 1;
    // 2^53 + 1, which a double cannot hold; the exact digits in the result show that the integer
    // does not pass through one.
    sample.big = 9007199254740993;
    sample.status = AR::MotionTrackingStatus::Tracking;
    // The note holds an empty string, which is a value and is written, unlike an empty optional.
    sample.reference = Inner{3, Tessel::Optional<std::string>::CreateSome("")};
    // The empty item in the middle is skipped, not written as null, so three items give a list of
    // two and the later one moves up.
    sample.values = {Tessel::Optional<float>::CreateSome(0.5f), Tessel::Optional<float>::CreateNone(),
                     Tessel::Optional<float>::CreateSome(2.0f)};
    sample.pair = {0.85f, -1.0f};
    sample.table.Set("zeta", 1.0);
    sample.table.Set("alpha", 0.1);
    sample.table.Set("zeta", 2.0);  // keeps its first place
    sample.last = Tessel::Optional<std::string>::CreateSome("end");
    EXPECT_EQ(ToRecordJson(sample),
              R"({"first":-7,"flag":true,"count":-2147483648,"big":9007199254740993,"status":"Tracking",)"
              R"("reference":{"a":3,"note":""},"values":[0.5,2],"pair":[0.850000024,-1],)"
              R"("table":{"zeta":2,"alpha":0.10000000000000001},"last":"end"})");
}

struct OnlyOptional {
    Tessel::Optional<double> value;
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("value", self.value);
    }
};

// A record whose only member is left out still gives an object; null is reserved for an empty
// std::optional.
TEST(RecordJsonWriterTest, OnlyOptionalMemberEmptyGivesEmptyObject) {
    EXPECT_EQ(ToRecordJson(std::optional<Inner>{}), "null");
    EXPECT_EQ(ToRecordJson(OnlyOptional{}), "{}");
}

TEST(RecordJsonWriterTest, EnumerationWithoutMemberNameIsWrittenAsQuotedNumber) {
    Sample sample;
    sample.status = static_cast<AR::MotionTrackingStatus>(7);
    // Only this member is searched for, since the rest of the record is covered above.
    EXPECT_NE(ToRecordJson(sample).find(R"("status":"7")"), std::string::npos);
}

// The rule for nameless values also holds for items of a list and for this second enumeration.
TEST(RecordJsonWriterTest, PlatformWithoutNameIsWrittenAsQuotedNumber) {
    EXPECT_EQ(ToRecordJson(std::vector<Engine::RuntimePlatform>{Engine::RuntimePlatform::Android,
                                                                static_cast<Engine::RuntimePlatform>(40)}),
              R"(["Android","40"])");
}

// Keys go through the same escaping as string values; an unescaped quote would end the key early.
TEST(RecordJsonWriterTest, DictionaryKeysAreEscaped) {
    OrderedDictionary<double> table;
    table.Set("a\"b\xE4\xB8\xAD", 1.0);
    EXPECT_EQ(ToRecordJson(table), R"({"a\"b\u4e2d":1})");
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
