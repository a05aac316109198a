// What `regress` shows a person: the table of a report's recordings (one row each: answers, found
// ratio, error spreads, median response time, verdict) with the failed gates under it, and a progress
// bar while the replays run. Pure text; thread-safe.
#pragma once

#include "regress/RegressionReport.h"

#include <cstddef>
#include <string>

namespace Tessel::Vela::Regress {

std::string FormatTable(const Report& report);

// "[#####-----]  3/5  fast-turn.tfs pass" (no line end), `width` characters of bar.
std::string ProgressBar(std::size_t done, std::size_t total, const RecordingResult& last, int width = 24);

}  // namespace Tessel::Vela::Regress
