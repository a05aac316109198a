#include "regress/ReportFolder.h"

#include "base/AtomicFile.h"
#include "regress/HtmlReport.h"
#include "regress/ReportJson.h"

namespace Tessel::Vela::Regress {

void WriteReportFolder(const std::filesystem::path& folder, const Report& report, std::string_view section) {
    Engine::WriteFileAtomically(folder / "report.json", ReportToJson(report));
    Engine::WriteFileAtomically(folder / "report.html", ReportToHtml(report, section));
}

}  // namespace Tessel::Vela::Regress
