// The trend of a service and set in report.html: the last runs of the same service on the same
// recordings (found ratio, median and 90th percentile position error, median response time, verdict),
// and for each gate that fails in the latest run the run at which it began to fail (the first of the
// unbroken row of runs in which it fails, however far back). Pure; thread-safe.
#pragma once

#include "regress/RunHistory.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Tessel::Vela::Regress {

struct TrendPoint {
    std::int64_t run = 0;
    std::string time;
    bool passed = true;
    double foundRatio = 0;
    std::optional<double> medianPositionCm;
    std::optional<double> p90PositionCm;
    std::optional<double> medianResponseMs;
};

struct GateOnset {
    std::string gate;
    std::int64_t run = 0;  // the first run of the row in which it fails
    std::string time;
    std::vector<std::string> recordings;  // those it fails for in the latest run
};

struct Trend {
    std::vector<TrendPoint> points;  // oldest first, at most the last `count`
    std::vector<GateOnset> onsets;   // by gate name
};

// `runs`: the service's runs of one set, oldest first, with their failures (RunHistory::RunsOfSet).
Trend TrendOf(const std::vector<HistoryRun>& runs, std::size_t count = 20);

// The trend as a section of report.html (regress/HtmlReport.h): its charts drawn with the page's
// Chart.js, its texts set from its data with textContent. Once drawn, the page's body carries
// data-trend="<runs shown>".
std::string TrendSection(const Trend& trend);

}  // namespace Tessel::Vela::Regress
