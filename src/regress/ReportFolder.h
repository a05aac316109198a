// The report folder of a regression run: report.json (regress/ReportJson.h) and report.html
// (regress/HtmlReport.h), each written atomically, so a folder being rewritten never holds a torn
// report. Throws Engine::FileError. Thread-safe: no shared state.
#pragma once

#include "regress/RegressionReport.h"

#include <filesystem>

namespace Tessel::Vela::Regress {

void WriteReportFolder(const std::filesystem::path& folder, const Report& report);

}  // namespace Tessel::Vela::Regress
