// `regress compare`: two stored runs side by side, recording by recording (matched by name), and the
// figures that got worse by more than a threshold. A figure is worse when the found ratio dropped, or
// a median or 90th percentile position error or the median response time grew, by more than its
// threshold, or when it was measured in the earlier run and is not in the later one (its replay
// failed, or it found nothing). The whole run's figures are compared the same way. Recordings in
// only one of the runs are listed, not judged. Pure; thread-safe.
#pragma once

#include "regress/RunHistory.h"

#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Regress {

struct CompareThresholds {
    double foundRatioDrop = 0.05;
    double medianPositionGrowthCm = 0.5;
    double p90PositionGrowthCm = 1.0;
    double medianResponseGrowthMs = 100;
};

struct FigureChange {
    std::string figure;  // "found ratio", "median position", "p90 position", "median response"
    std::optional<double> before;
    std::optional<double> after;
    bool worse = false;
};

struct RecordingChange {
    std::string name;  // "(whole run)" for the run's own figures
    bool inBefore = true;
    bool inAfter = true;
    std::vector<FigureChange> figures;  // when in both
    bool worse = false;
};

struct Comparison {
    HistoryRun before;  // without its recordings
    HistoryRun after;
    CompareThresholds thresholds;
    std::vector<RecordingChange> recordings;  // the whole run first, then by the later run's order
    bool worse = false;
};

Comparison CompareRuns(const HistoryRun& before, const HistoryRun& after, const CompareThresholds& thresholds);

// The table of changes, then one "worse: ..." line per figure that got worse, or the line saying
// none did.
std::string FormatComparison(const Comparison& comparison);

}  // namespace Tessel::Vela::Regress
