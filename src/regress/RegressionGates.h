// The gates of a regression run: a recording's result against the thresholds (or its own expectation)
// and against the same recording in a baseline report. Pure; thread-safe.
#pragma once

#include "regress/RegressionReport.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Tessel::Vela::Regress {

// The expectation beside a recording ("<recording>.expect.json"); the default when there is none.
// Throws std::runtime_error naming the file for one that does not read.
Expectation ReadExpectation(const std::filesystem::path& recording);
// The same for an expectation's text; `file` names it in messages.
Expectation ParseExpectation(std::string_view text, const std::string& file);

// The gates the result fails (empty: it passes). `baseline`, when given, is the same recording's
// result in an earlier report.
std::vector<GateFailure> EvaluateGates(const RecordingResult& result, const Gates& gates,
                                       const RecordingResult* baseline = nullptr);

// Fills the report's failures and verdict from its recordings' (in recording order).
void Conclude(Report& report);

}  // namespace Tessel::Vela::Regress
