#include "regress/HistoryTrend.h"

#include "HistoryReports.h"

#include <gtest/gtest.h>

namespace {

using namespace Tessel::Vela::Regress;
using namespace Tessel::Vela::Regress::Testing;

// Runs 1..n of one set; `errors[i]` is run i+1's position error (over 1 cm fails median-position)
// and `slow[i]` whether it answered too slowly (median-latency).
std::vector<HistoryRun> Runs(const std::vector<double>& errors, const std::vector<bool>& slow) {
    std::vector<HistoryRun> runs;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        HistoryRun run = HistoryRunOf(MakeReport(
            "t" + std::to_string(i + 1),
            {MakeRecording("a.tfs", {errors[i]}, 0, slow[i] ? 1500 : 40), MakeRecording("b.tfs", {0.2}, 0, 40)}));
        run.run = static_cast<std::int64_t>(i + 1);
        runs.push_back(std::move(run));
    }
    return runs;
}

TEST(HistoryTrendTest, EachGateFailingNowIsNamedWithTheRunAtWhichItBeganToFail) {
    // median-position failed in run 2, held in run 3, and fails from run 4 on; latency from run 5.
    const Trend trend = TrendOf(Runs({0.2, 2.0, 0.2, 2.0, 2.5, 3.0}, {false, false, false, false, true, true}));
    ASSERT_EQ(trend.points.size(), 6u);
    EXPECT_TRUE(trend.points[0].passed);
    EXPECT_FALSE(trend.points[5].passed);
    ASSERT_EQ(trend.onsets.size(), 2u);
    EXPECT_EQ(trend.onsets[0].gate, "median-latency");
    EXPECT_EQ(trend.onsets[0].run, 5);
    EXPECT_EQ(trend.onsets[1].gate, "median-position");
    EXPECT_EQ(trend.onsets[1].run, 4);
    EXPECT_EQ(trend.onsets[1].time, "t4");
    EXPECT_EQ(trend.onsets[1].recordings, (std::vector<std::string>{"a.tfs"}));
}

TEST(HistoryTrendTest, TheTrendShowsTheLastRunsAndLooksFurtherBackForAnOnset) {
    const Trend trend = TrendOf(Runs({0.2, 2.0, 2.0, 2.0, 2.0}, {false, false, false, false, false}), 2);
    ASSERT_EQ(trend.points.size(), 2u);
    EXPECT_EQ(trend.points[0].run, 4);
    ASSERT_EQ(trend.onsets.size(), 1u);
    EXPECT_EQ(trend.onsets[0].run, 2);  // before the runs shown
}

TEST(HistoryTrendTest, NoGateFailingNowNamesNoOnset) {
    EXPECT_TRUE(TrendOf(Runs({2.0, 0.2}, {true, false})).onsets.empty());
    EXPECT_TRUE(TrendOf({}).points.empty());
}

TEST(HistoryTrendTest, TheSectionCarriesItsDataSoThatNoNameBecomesMarkup) {
    std::vector<HistoryRun> runs = Runs({2.0}, {false});
    runs[0].failures[0].recording = "</script><b>x.tfs";
    const std::string section = TrendSection(TrendOf(runs));
    EXPECT_EQ(section.find("</script><b>"), std::string::npos);
    EXPECT_NE(section.find("\\u003c/script\\u003e\\u003cb\\u003ex.tfs"), std::string::npos);
    EXPECT_NE(section.find("id=\"trend-data\""), std::string::npos);
}

}  // namespace
