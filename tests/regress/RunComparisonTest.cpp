#include "regress/RunComparison.h"

#include "HistoryReports.h"

#include <gtest/gtest.h>

namespace {

using namespace Tessel::Vela::Regress;
using namespace Tessel::Vela::Regress::Testing;

HistoryRun Stored(std::int64_t number, std::vector<RecordingResult> recordings) {
    HistoryRun run =
        HistoryRunOf(MakeReport("2027-01-0" + std::to_string(number) + "T10:00:00Z", std::move(recordings)));
    run.run = number;
    return run;
}

const RecordingChange& Of(const Comparison& comparison, const std::string& name) {
    for (const RecordingChange& change : comparison.recordings)
        if (change.name == name) return change;
    throw std::runtime_error("no " + name);
}

std::vector<std::string> WorseFigures(const RecordingChange& change) {
    std::vector<std::string> worse;
    for (const FigureChange& figure : change.figures)
        if (figure.worse) worse.push_back(figure.figure);
    return worse;
}

TEST(RunComparisonTest, AFigureIsWorseOnlyBeyondItsThreshold) {
    const HistoryRun before =
        Stored(1, {MakeRecording("steady.tfs", {0.3, 0.3}, 0, 40), MakeRecording("drifting.tfs", {0.3, 0.3}, 0, 40),
                   MakeRecording("slower.tfs", {0.3}, 0, 40), MakeRecording("lost.tfs", {0.3}, 0, 40)});
    const HistoryRun after = Stored(2, {MakeRecording("steady.tfs", {0.7, 0.7}, 0, 120),   // +0.4 cm, +80 ms
                                        MakeRecording("drifting.tfs", {0.9, 0.9}, 0, 40),  // +0.6 cm
                                        MakeRecording("slower.tfs", {0.3}, 0, 150),        // +110 ms
                                        MakeRecording("lost.tfs", {}, 2, 40)});            // nothing found
    const Comparison comparison = CompareRuns(before, after, {});
    EXPECT_TRUE(comparison.worse);
    EXPECT_TRUE(WorseFigures(Of(comparison, "steady.tfs")).empty());
    EXPECT_EQ(WorseFigures(Of(comparison, "drifting.tfs")), (std::vector<std::string>{"median position"}));
    EXPECT_EQ(WorseFigures(Of(comparison, "slower.tfs")), (std::vector<std::string>{"median response"}));
    EXPECT_EQ(WorseFigures(Of(comparison, "lost.tfs")),
              (std::vector<std::string>{"found ratio", "median position", "p90 position"}));

    const std::string text = FormatComparison(comparison);
    EXPECT_NE(text.find("worse: drifting.tfs median position: 0.30 cm → 0.90 cm (more than 0.50 cm higher)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("worse: lost.tfs found ratio: 1.00 → 0.00 (more than 0.05 lower)"), std::string::npos) << text;
    EXPECT_NE(text.find("worse: lost.tfs p90 position: 0.30 cm before, none now"), std::string::npos) << text;
    EXPECT_EQ(text.find("worse: steady.tfs"), std::string::npos) << text;

    // Looser thresholds: only what nothing measures any more stays worse.
    CompareThresholds loose;
    loose.foundRatioDrop = 1;
    loose.medianPositionGrowthCm = 1;
    loose.p90PositionGrowthCm = 1;
    loose.medianResponseGrowthMs = 200;
    const Comparison looser = CompareRuns(before, after, loose);
    EXPECT_TRUE(WorseFigures(Of(looser, "drifting.tfs")).empty());
    EXPECT_TRUE(WorseFigures(Of(looser, "slower.tfs")).empty());
    EXPECT_EQ(WorseFigures(Of(looser, "lost.tfs")), (std::vector<std::string>{"median position", "p90 position"}));
}

TEST(RunComparisonTest, BetterFiguresAndRecordingsInOneRunOnlyAreNotWorse) {
    const HistoryRun before =
        Stored(1, {MakeRecording("a.tfs", {0.9}, 1, 90), MakeRecording("gone.tfs", {0.2}, 0, 40)});
    const HistoryRun after = Stored(2, {MakeRecording("a.tfs", {0.2}, 0, 30), MakeRecording("new.tfs", {0.2}, 0, 40)});
    const Comparison comparison = CompareRuns(before, after, {});
    EXPECT_FALSE(comparison.worse);
    EXPECT_FALSE(Of(comparison, "gone.tfs").inAfter);
    EXPECT_FALSE(Of(comparison, "new.tfs").inBefore);
    const std::string text = FormatComparison(comparison);
    EXPECT_NE(text.find("gone.tfs"), std::string::npos);
    EXPECT_NE(text.find("only in run 1"), std::string::npos) << text;
    EXPECT_NE(text.find("only in run 2"), std::string::npos) << text;
    EXPECT_NE(text.find("no figure got worse beyond its threshold"), std::string::npos) << text;
}

}  // namespace
