// Small regression reports for the history's tests: recordings whose answers give known figures.
#pragma once

#include "regress/RegressionGates.h"
#include "regress/RegressionReport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Tessel::Vela::Regress::Testing {

// A recording with one Found answer per position error (cm), each answered in `responseMs`, and
// `notFound` NotFound answers; with ground truth, its spreads as localize gives them.
inline RecordingResult MakeRecording(const std::string& name, const std::vector<double>& errorsCm, int notFound,
                                     double responseMs) {
    RecordingResult r;
    r.name = name;
    r.path = "/set/" + name;
    r.groundTruth = true;
    for (const double error : errorsCm) {
        r.answers.push_back({r.answers.size(), "Found", 0.1 * static_cast<double>(r.answers.size()), 100,
                             responseMs / 1000, error, 0.05});
    }
    for (int i = 0; i < notFound; ++i) {
        r.answers.push_back({r.answers.size(), "NotFound", 0.1 * static_cast<double>(r.answers.size()), 100,
                             responseMs / 1000, std::nullopt, std::nullopt});
    }
    r.answers.push_back({r.answers.size(), "WakingUp", 0, 0, 0.001, std::nullopt, std::nullopt});  // not examined
    r.found = errorsCm.size();
    r.examined = errorsCm.size() + static_cast<std::size_t>(notFound);
    r.foundRatio = r.examined == 0 ? 0 : static_cast<double>(r.found) / static_cast<double>(r.examined);
    r.medianLatencySeconds = responseMs / 1000;
    if (!errorsCm.empty()) {
        std::vector<double> sorted = errorsCm;
        std::sort(sorted.begin(), sorted.end());
        r.positionCm = {sorted[sorted.size() / 2], sorted.back(), sorted.back()};
        r.rotationDegrees = {0.05, 0.05, 0.05};
    }
    return r;
}

inline Report MakeReport(const std::string& created, std::vector<RecordingResult> recordings,
                         const std::string& appId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60") {
    Report report;
    report.created = created;
    report.appId = appId;
    report.serviceName = "大厅";
    report.clientVersion = "2.7.0";
    report.recordings = std::move(recordings);
    for (RecordingResult& recording : report.recordings) recording.failures = EvaluateGates(recording, report.gates);
    Conclude(report);
    return report;
}

}  // namespace Tessel::Vela::Regress::Testing
