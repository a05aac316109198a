// Timing numbers of the extra information: what goes into extraInfoParsed, the "delay" entry and the
// grouped text.
#include "localize/data/LocalizationResponse.h"
#include "localize/json/RecordJsonWriter.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation::Data {
namespace {

// Checks how ParseExtraInfo turns a JSON text of timing numbers into an ordered table and a
// readable text. Each case fills a fresh response, calls ParseExtraInfo once and then compares
// both results: the table left in extraInfoParsed and the returned text. The duration is given in
// seconds but the entries count as milliseconds, so 0.5 enters the delay arithmetic as 500. A null
// expectation demands an empty optional; it does not switch the check off.
struct TimingCase {
    const char* name;
    const char* extraInfo;
    Tessel::Optional<double> responseSeconds;
    const char* parsedJson;  // the record JSON form of extraInfoParsed, or null when it stays empty
    const char* text;        // the returned text, or null when empty
};

class ParseExtraInfoTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ParseExtraInfoTest, FillsTheTableAndReturnsTheText) {
    const TimingCase& c = GetParam();
    LocalizationResponse response;
    response.extraInfo = c.extraInfo;
    response.serverResponseDuration = c.responseSeconds;
    const Tessel::Optional<std::string> text = response.ParseExtraInfo();
    if (c.parsedJson == nullptr) {
        EXPECT_TRUE(response.extraInfoParsed.OnNone()) << ToRecordJson(response.extraInfoParsed);
    } else {
        // ASSERT leaves the test here on failure, so Value() is not read from an empty optional.
        ASSERT_TRUE(response.extraInfoParsed.OnSome());
        EXPECT_EQ(ToRecordJson(response.extraInfoParsed.Value()), c.parsedJson);
    }
    if (c.text == nullptr) {
        EXPECT_TRUE(text.OnNone()) << text.ToString();
    } else {
        EXPECT_EQ(text, Tessel::Optional<std::string>::CreateSome(c.text));
    }
}

const auto someSeconds = [](double seconds) { return Tessel::Optional<double>::CreateSome(seconds); };

// The delay starts as the response duration in milliseconds and is lowered by the value of each
// key that contains "Total": in DelayAfterEveryTotal 500 - 100 = 400, then 400 - 250.5 = 149.5,
// then 149.5 - 49.5 = 100. Without such a key no delay is stored, as in GroupWithoutTotal, where a
// dash stands for the absent Total. The delay line comes last and has no newline, so only texts
// without it end in one.
INSTANTIATE_TEST_SUITE_P(
    Timings, ParseExtraInfoTest,
    ::testing::Values(
        TimingCase{"EmptyText", "", someSeconds(1), nullptr, nullptr},
        TimingCase{"NoResponseDuration", R"({"locTotal":5})", Tessel::Optional<double>::CreateNone(), nullptr, nullptr},
        TimingCase{"OnlyRotate", R"({"rotate":90})", someSeconds(1), nullptr, nullptr},
        TimingCase{"TopLevelArray", "[1,2]", someSeconds(1), nullptr, nullptr},
        TimingCase{"NotJson", "{oops", someSeconds(1), nullptr, nullptr},
        TimingCase{"NonNumbersSkipped", R"({"a":"x","b":true,"c":null,"d":{"e":1},"f":2})", someSeconds(1),
                   R"({"f":2})", "f: 2.000\n"},
        // "delay" takes its place at the first Total and is updated in place by the next ones.
        TimingCase{"DelayAfterEveryTotal",
                   R"({"netTotal":100,"locTotal":250.5,"locMatch":120.25,"locFeature":80,"dbTotal":49.5})",
                   someSeconds(0.5),
                   R"({"netTotal":100,"delay":100,"locTotal":250.5,"locMatch":120.25,"locFeature":80,"dbTotal":49.5})",
                   "net: 100.000\n"
                   "loc: 250.500\n"
                   "\tMatch: 120.250\n"
                   "\tFeature: 80.000\n"
                   "db: 49.500\n"
                   "delay: 100.000"},
        // A bare group name is the group's Total; keys without a lower-case start are skipped in the text.
        TimingCase{"BareGroupAndSkippedKeys", R"({"Total":10,"loc":7,"locStep":2,"_x":1})", someSeconds(0.02),
                   R"({"Total":10,"delay":10,"loc":7,"locStep":2,"_x":1})", "loc: 7.000\n\tStep: 2.000\ndelay: 10.000"},
        TimingCase{"TotalInsideTheKey", R"({"aTotalB":3,"aTotal":4})", someSeconds(0.01),
                   R"({"aTotalB":3,"delay":3,"aTotal":4})", "a: 4.000\ndelay: 3.000"},
        TimingCase{"NegativeDelay", R"({"locTotal":1500})", someSeconds(1), R"({"locTotal":1500,"delay":-500})",
                   "loc: 1500.000\ndelay: -500.000"},
        TimingCase{"GroupWithoutTotal", R"({"gpuUpload":1.25})", someSeconds(1), R"({"gpuUpload":1.25})",
                   "gpu: -\n\tUpload: 1.250\n"},
        TimingCase{"RoundingToThreeDecimals", R"({"xTotal":0.0005,"xA":2.0004})", someSeconds(0),
                   R"({"xTotal":0.00050000000000000001,"delay":-0.00050000000000000001,"xA":2.0004})",
                   "x: 0.001\n\tA: 2.000\ndelay: -0.001"}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither extraInfo nor a duration is set here, so the table filled beforehand must survive the
// call and still give the text. It holds no "delay" entry, hence the text has no delay line.
TEST(ParseExtraInfoTest, TableReadFromAFileIsUsedWhenNothingIsParsed) {
    LocalizationResponse response;
    OrderedDictionary<double> saved;
    saved.Set("locTotal", 3);
    response.extraInfoParsed = Tessel::Optional<OrderedDictionary<double>>::CreateSome(saved);
    EXPECT_EQ(response.ParseExtraInfo(), Tessel::Optional<std::string>::CreateSome("loc: 3.000\n"));
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
