// The walk pictures of report.html: for every recording with ground truth, its walk seen from above
// (localize/WalkPicture.h, carried in the report's data as "walk") drawn on a canvas of its own — the
// camera's path, the block's tags, each answer as a point in its colour — under a legend made from
// the same colours the model gives. Once drawn, the page's body carries data-walks="<pictures drawn>".
// Pure; thread-safe.
#pragma once

#include "regress/RegressionReport.h"

#include <string>
#include <string_view>

namespace Tessel::Vela::Regress {

// The section's markup (a heading and an empty container the script fills).
std::string_view WalkSectionHtml();
// The legend as JSON: [{"colour": "#rrggbb", "label": ...}, ...], with the run's position gates.
std::string WalkLegendJson(const Gates& gates);
// The script that draws the pictures from the elements "report-data" and "walk-legend".
std::string_view WalkPicturesScript();

}  // namespace Tessel::Vela::Regress
