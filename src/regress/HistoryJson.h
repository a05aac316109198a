// `regress history`: a stored run as one line of JSON (docs/regression-history.md). Pure; thread-safe.
#pragma once

#include "regress/RunHistory.h"

#include <string>

namespace Tessel::Vela::Regress {

// One object, no line end: run, time, appId, serviceName, clientVersion, shard, clientFault,
// verdict, recordings (how many), examined, found, foundRatio, medianPositionCm, p90PositionCm,
// medianRotationDegrees, medianResponseMs, failedGates.
std::string HistoryRunToJson(const HistoryRun& run);

}  // namespace Tessel::Vela::Regress
