// The reading rules of the record JSON form: matching by exact name, unknown and missing members,
// nulls, conversions, and clear errors for text that does not fit.
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tessel::Vela::Validation::Data {
namespace {

// Reads JSON texts into two sample records and checks what each kind of field accepts, keeps or
// rejects. The records list their members in VisitFields, which serves the reader and the writer
// alike, so some tests write a record and read it back. Target covers the field kinds and nests
// Point, which lets error paths reach into lists and nested records. Texts that do not fit must
// end in a RecordJsonError whose message starts with the path of the member, if there is one.
struct Point {
    float x = 1.5f;
    double t = 0;
    // Self is deduced, so one listing can serve a const record being written and a mutable one
    // being read. The quoted names are the JSON member names.
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("x", self.x);
        visit("t", self.t);
    }
    // Exact comparison, so a Point holding NaN is not equal even to itself; the test for
    // non-finite numbers therefore checks its members one by one.
    bool operator==(const Point&) const = default;
};

// Several initial values differ from the zero value of their type, so a field left untouched can
// be told from one that was reset. The reference starts out filled for the same reason: a null
// must visibly empty it.
struct Target {
    std::string name = "initial";
    std::int32_t count = 42;
    bool on = true;
    AR::VelaTrackerLocalizationStatus status = AR::VelaTrackerLocalizationStatus::NotFound;
    Tessel::Optional<double> duration;
    Tessel::Optional<Point> optionalPoint;
    std::optional<Point> reference = Point{};
    std::vector<Point> points;
    std::array<std::int32_t, 3> triple{1, 2, 3};
    OrderedDictionary<double> table;
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("name", self.name);
        visit("count", self.count);
        visit("on", self.on);
        visit("status", self.status);
        visit("duration", self.duration);
        visit("optionalPoint", self.optionalPoint);
        visit("reference", self.reference);
        visit("points", self.points);
        visit("triple", self.triple);
        visit("table", self.table);
    }
};

TEST(RecordJsonReaderTest, MissingMembersKeepInitialValuesAndUnknownOnesAreIgnored) {
    const Target target = FromRecordJson<Target>(R"({"count":7,"Name":"wrong case","extra":{"deep":[1,2,{"x":3}]}})");
    EXPECT_EQ(target.count, 7);
    EXPECT_EQ(target.name, "initial");  // "Name" is not "name"
    EXPECT_TRUE(target.on);
    EXPECT_EQ(target.status, AR::VelaTrackerLocalizationStatus::NotFound);
    EXPECT_TRUE(target.duration.OnNone());
    ASSERT_TRUE(target.reference.has_value());
    EXPECT_EQ(target.reference->x, 1.5f);
    EXPECT_EQ(target.triple, (std::array<std::int32_t, 3>{1, 2, 3}));
}

TEST(RecordJsonReaderTest, PresentMembersFillFieldsOfEveryKind) {
    const Target target =
        FromRecordJson<Target>(R"({"name":"\u4e2d\"","count":-5,"on":false,"status":"WakingUp","duration":0.25,)"
                               R"("optionalPoint":{"x":2,"unknown":true},"reference":{"t":9},"points":[{"x":0.5},{}],)"
                               R"("triple":[4,5.0,6],"table":{"b":1,"a":2,"b":3}})");
    EXPECT_EQ(target.name, "\xE4\xB8\xAD\"");
    EXPECT_EQ(target.count, -5);
    EXPECT_FALSE(target.on);
    EXPECT_EQ(target.status, AR::VelaTrackerLocalizationStatus::WakingUp);
    EXPECT_EQ(target.duration, Tessel::Optional<double>::CreateSome(0.25));
    EXPECT_EQ(target.optionalPoint, Tessel::Optional<Point>::CreateSome(Point{2.0f, 0}));
    // A nested record starts afresh from its empty constructor: x keeps its initial 1.5.
    EXPECT_EQ(target.reference, (Point{1.5f, 9.0}));
    ASSERT_EQ(target.points.size(), 2u);
    EXPECT_EQ(target.points[0], (Point{0.5f, 0}));
    EXPECT_EQ(target.points[1], Point{});
    // 5.0 is taken for an integer because its fraction is zero; 7.5 is refused in the error cases
    // below.
    EXPECT_EQ(target.triple, (std::array<std::int32_t, 3>{4, 5, 6}));
    // The key "b" occurs twice: it keeps its first place in the order but takes the last value, so
    // two entries remain and "b" holds 3.
    ASSERT_EQ(target.table.size(), 2u);
    EXPECT_EQ(target.table.begin()->first, "b");
    EXPECT_EQ(*target.table.Find("b"), 3.0);
}

// What null does depends on the field: a plain value keeps its initial value, while both kinds of
// optional end up empty.
TEST(RecordJsonReaderTest, NullMembers) {
    const Target target = FromRecordJson<Target>(R"({"name":null,"count":null,"duration":null,"reference":null})");
    EXPECT_EQ(target.name, "initial");
    EXPECT_EQ(target.count, 42);
    EXPECT_TRUE(target.duration.OnNone());
    EXPECT_FALSE(target.reference.has_value());
}

TEST(RecordJsonReaderTest, RepeatedMemberLastOneWins) {
    EXPECT_EQ(FromRecordJson<Target>(R"({"count":1,"count":2})").count, 2);
}

TEST(RecordJsonReaderTest, NonFiniteStringsReadBackIntoFloatingFields) {
    Point point;
    point.x = std::numeric_limits<float>::infinity();
    point.t = std::numeric_limits<double>::quiet_NaN();
    const Point back = FromRecordJson<Point>(ToRecordJson(point));
    EXPECT_TRUE(std::isinf(back.x) && back.x > 0);
    EXPECT_TRUE(std::isnan(back.t));
    EXPECT_TRUE(std::isinf(FromRecordJson<Point>(R"({"t":"-Infinity"})").t));
}

// Seventeen significant digits identify a double and nine a float, so nothing is lost in the text.
// Negative zero is written as "0" and reads back positive, which still passes because the two
// zeros compare equal.
TEST(RecordJsonReaderTest, WrittenNumbersReadBackExactly) {
    for (const double value : {0.1, 1.5e-7, -1234.5678, 1e300, 5e-324, 0.0, -0.0}) {
        Point point;
        point.t = value;
        // 1e300 does not fit into a float, so x gets a large value that does.
        point.x = static_cast<float>(value == 1e300 ? 3e38 : value);
        const Point back = FromRecordJson<Point>(ToRecordJson(point));
        EXPECT_EQ(back, point) << ToRecordJson(point);
    }
}

struct BadCase {
    const char* name;
    const char* json;
    const char* error;  // the expected what()
};

class RecordJsonReaderErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(RecordJsonReaderErrorTest, RejectsWithTheMemberPath) {
    try {
        (void)FromRecordJson<Target>(GetParam().json);
        // FAIL returns from the test and is reached only when the text was accepted. An exception
        // of another type is not caught below and fails the test too.
        FAIL() << "accepted " << GetParam().json;
    } catch (const RecordJsonError& error) {
        EXPECT_STREQ(error.what(), GetParam().error);
    }
}

// Paths join member names with dots and give list items a zero-based index, as in points[1].x; an
// error at the top level has no path prefix. The range cases lie just outside their types:
// 2147483648 is one more than the largest 32-bit integer, and 1e39 exceeds the largest float,
// about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Errors, RecordJsonReaderErrorTest,
    ::testing::Values(
        BadCase{"TopLevelArray", "[1,2]", "expected an object, found an array"},
        BadCase{"TopLevelNull", "null", "expected an object, found null"},
        BadCase{"StringForInteger", R"({"count":"7"})", "count: expected an integer, found a string"},
        BadCase{"Fraction", R"({"count":7.5})", "count: expected an integer, found a fraction"},
        BadCase{"IntegerOutOfRange", R"({"count":2147483648})",
                "count: the integer is out of range (-2147483648 to 2147483647)"},
        BadCase{"UnknownEnumName", R"({"status":"found"})",
                "status: \"found\" is not a member name of the enumeration"},
        BadCase{"NumberForBool", R"({"on":1})", "on: expected true or false, found a number"},
        BadCase{"WrongArrayLength", R"({"triple":[1,2]})", "triple: expected 3 items, found 2"},
        BadCase{"NestedItem", R"({"points":[{},{"x":"a"}]})", "points[1].x: expected a number, found a string"},
        BadCase{"FloatOutOfRange", R"({"reference":{"x":1e39}})",
                "reference.x: the number is out of the range of a float"},
        BadCase{"DictionaryValue", R"({"table":{"k":true}})", "table.k: expected a number, found true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordJsonReaderTest, InvalidJsonNamesTheParserReason) {
    try {
        (void)FromRecordJson<Target>(R"({"count":1)");
        FAIL();
    } catch (const RecordJsonError& error) {
        // Only the start of the message is compared, because the rest is the wording of the JSON
        // parser. The path is empty since the text fails as a whole, not at a member.
        EXPECT_TRUE(std::string(error.what()).starts_with("the text is not valid JSON: ")) << error.what();
        EXPECT_TRUE(error.path().empty());
    }
}

// The value 9 has no name, so it travels as a quoted number, which the reader must accept where it
// otherwise expects a name.
TEST(RecordJsonReaderTest, EnumerationValueWithoutNameRoundTrips) {
    Target target;
    target.status = static_cast<AR::VelaTrackerLocalizationStatus>(9);
    EXPECT_EQ(FromRecordJson<Target>(ToRecordJson(target)).status, target.status);
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
