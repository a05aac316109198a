// Summaries of a folder of saved results: statuses, timing spread, blocks, unreadable files.
#include "localize/ResultsSummary.h"

#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>

namespace Tessel::Vela::Validation {
namespace {

// Checks the summary at two levels: TimingSummary::Of on plain lists of seconds, and
// ResultsSummary::ForFolder on files on disk. For the folder tests the fixture builds records,
// Save names and writes them, and a few files are added by hand to stand for damaged or unrelated
// ones. ForFolder then reads the folder and feeds durations, statuses and blocks into one result.
// Records must be saved in the intended order, since their time-based names decide the order of
// reading.
TEST(TimingSummaryTest, InterpolatesMedianAndNinetiethPercentile) {
    const TimingSummary summary = TimingSummary::Of({0.4, 0.1, 0.3, 0.2});
    EXPECT_EQ(summary.count, 4);
    EXPECT_EQ(summary.minimum.Value(), 0.1);
    // The median of four sorted values lies at position 0.5 * 3 = 1.5, halfway between 0.2 and
    // 0.3.
    EXPECT_DOUBLE_EQ(summary.median.Value(), 0.25);
    // Position 0.9 * 3 = 2.7 gives 0.3 + 0.7 * 0.1 = 0.37.
    EXPECT_DOUBLE_EQ(summary.percentile90.Value(), 0.37);
    EXPECT_EQ(summary.maximum.Value(), 0.4);
    const TimingSummary one = TimingSummary::Of({2.0});
    EXPECT_EQ(one.median.Value(), 2.0);
    EXPECT_EQ(one.percentile90.Value(), 2.0);
    // Without values just the count is written; the other members are left out.
    EXPECT_EQ(Data::ToRecordJson(TimingSummary::Of({})), R"({"count":0})");
}

TEST(TimingSummaryTest, DurationsThatAreNotFiniteAreNoTimings) {
    // A record may hold "NaN"; among many values it would also break the sort.
    std::vector<double> seconds;
    for (int i = 0; i < 64; ++i) {
        seconds.push_back(i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : 0.01 * i);
    }
    seconds.push_back(std::numeric_limits<double>::infinity());
    const TimingSummary summary = TimingSummary::Of(seconds);
    // 22 of the 64 indexes from 0 to 63 are multiples of 3 and hold NaN, which leaves 42. The
    // largest index left is 62, hence the maximum of 0.62, and the infinity is dropped as well.
    EXPECT_EQ(summary.count, 42);
    EXPECT_DOUBLE_EQ(summary.minimum.Value(), 0.01);
    EXPECT_DOUBLE_EQ(summary.maximum.Value(), 0.62);
    EXPECT_EQ(TimingSummary::Of({std::numeric_limits<double>::quiet_NaN()}).count, 0);
}

class ResultsSummaryTest : public ::testing::Test {
protected:
    // Replaces the status, blocks and response duration; the calculation duration of the typical
    // facts stays in each record.
    Data::ResolveData Record(AR::VelaTrackerLocalizationStatus status, std::vector<std::string> blocks,
                             Tessel::Optional<double> seconds) {
        auto facts = Testing::TypicalResponseFacts();
        facts.status = status;
        facts.instances.clear();
        for (const auto& id : blocks) {
            Data::BlockInstance block;
            block.blockId = id;
            block.name = "Block " + id;
            facts.instances.push_back(block);
        }
        facts.serverResponseDuration = seconds;
        return Data::ResolveData(facts);
    }

    Testing::TemporaryFolder folder;
    Testing::PosedPhone phone{folder.path()};
};

TEST_F(ResultsSummaryTest, CountsStatusesTimingsAndBlocksOfAFolder) {
    const auto some = [](double s) { return Tessel::Optional<double>::CreateSome(s); };
    const auto notFound = Record(AR::VelaTrackerLocalizationStatus::NotFound, {}, some(0.9)).Save(folder.path());
    Testing::WriteWholeFile(std::filesystem::path(notFound).replace_extension(), "png");
    Record(AR::VelaTrackerLocalizationStatus::Found, {"b2"}, some(0.3)).Save(folder.path());
    Record(AR::VelaTrackerLocalizationStatus::Found, {"b1", "b2"}, some(0.5)).Save(folder.path());
    Record(AR::VelaTrackerLocalizationStatus::RequestTimeout, {}, Tessel::Optional<double>::CreateNone())
        .Save(folder.path());
    Testing::WriteWholeFile(folder / "broken.png.json", "{\"response\":");
    Testing::WriteWholeFile(folder / "no-response.png.json", "{}");
    std::filesystem::create_directory(folder / "no-response.png");
    Testing::WriteWholeFile(folder / "other.json", "not a result");

    const ResultsSummary summary = ResultsSummary::ForFolder(folder.path());
    EXPECT_EQ(summary.records, 5);
    EXPECT_EQ(Data::ToRecordJson(summary.statuses), R"({"Found":2,"NotFound":1,"RequestTimeout":1,"-":1})");
    EXPECT_EQ(summary.serverResponseDuration.count, 3);
    EXPECT_EQ(summary.serverResponseDuration.minimum.Value(), 0.3);
    EXPECT_EQ(summary.serverResponseDuration.median.Value(), 0.5);
    EXPECT_EQ(summary.serverResponseDuration.maximum.Value(), 0.9);
    EXPECT_EQ(summary.serverCalculationDuration.count, 4);
    ASSERT_EQ(summary.unreadable.size(), 1u);
    EXPECT_EQ(summary.unreadable[0].file, "broken.png.json");
    EXPECT_NE(summary.unreadable[0].error.find("not valid JSON"), std::string::npos);
    // A record is noticed without its picture; a picture that is a folder is none.
    EXPECT_EQ(summary.withoutPicture.size(), 4u);
    EXPECT_EQ(std::count(summary.withoutPicture.begin(), summary.withoutPicture.end(),
                         std::filesystem::path(notFound).filename().string()),
              0);
    EXPECT_EQ(std::count(summary.withoutPicture.begin(), summary.withoutPicture.end(), "no-response.png.json"), 1);
    ASSERT_EQ(summary.blocks.size(), 2u);
    // Blocks in order of first appearance, files being read in name order.
    EXPECT_EQ(summary.blocks[0].blockId, "b2");
    EXPECT_EQ(summary.blocks[0].count, 2);
    EXPECT_EQ(summary.blocks[1].blockId, "b1");
    EXPECT_EQ(summary.blocks[1].count, 1);
}

TEST_F(ResultsSummaryTest, MissingFolderIsAnError) {
    // A missing folder is an error, while an existing empty one gives a summary of zeros.
    EXPECT_THROW(ResultsSummary::ForFolder(folder / "absent"), std::runtime_error);
}

TEST_F(ResultsSummaryTest, EmptyFolderSummarisesNothing) {
    EXPECT_EQ(Data::ToRecordJson(ResultsSummary::ForFolder(folder.path())),
              "{\"folder\":\"" + folder.path().string() +
                  R"(","records":0,"statuses":{},"serverResponseDuration":{"count":0},)"
                  R"("serverCalculationDuration":{"count":0},"blocks":[],"unreadable":[],"withoutPicture":[]})");
}

}  // namespace
}  // namespace Tessel::Vela::Validation
