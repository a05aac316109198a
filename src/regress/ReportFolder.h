// The report folder of a regression run: report.json (regress/ReportJson.h) and report.html
// (regress/HtmlReport.h), each written atomically, so a folder being rewritten never holds a torn
// report. Throws Engine::FileError. Thread-safe: no shared state.
#pragma once

#include "regress/RegressionReport.h"

#include <filesystem>
#include <string_view>

namespace Tessel::Vela::Regress {

// `section`: more of report.html (regress/HtmlReport.h), "" for none.
void WriteReportFolder(const std::filesystem::path& folder, const Report& report, std::string_view section = {});

}  // namespace Tessel::Vela::Regress
