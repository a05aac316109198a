// report.json: the stable form of a regression report (docs/regression-report.md), written for people
// and tools and read back as a baseline or for `regress merge`. Pure; thread-safe.
#pragma once

#include "regress/RegressionReport.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::Regress {

std::string ReportToJson(const Report& report);
// Throws std::runtime_error naming the file for one that is not a report of this version.
Report ReadReport(const std::filesystem::path& path);
// The same for a report's text; `file` names it in messages.
Report ParseReport(std::string_view text, const std::string& file);
// One report of the shards' recordings (sorted by name, as an unsharded run of one folder has them; a recording in
// several keeps its first shard's result), with the first report's gates; failures and verdict
// recomputed. Throws std::runtime_error for reports of different services or client settings.
Report MergeReports(const std::vector<Report>& shards);

}  // namespace Tessel::Vela::Regress
