// report.html: a regression report as one page that opens offline. It carries the report's data
// (the same JSON as report.json) and the vendored Chart.js (third_party/chart.js, MIT), and draws
// from them: the per-recording rows with their verdicts and failed gates, the position error over
// time of every recording, the distribution of response times in milliseconds (bins that fit the
// data: LatencyHistogram.h), the found ratio per recording, the thumbnails of the worst answers'
// frames, and each walk seen from above (HtmlWalkPictures.h). Once drawn, the page's body carries
// data-charts="<charts drawn>" so that a browser test can tell a drawn page from a broken one.
// Pure; thread-safe.
#pragma once

#include "regress/RegressionReport.h"

#include <string>
#include <string_view>

// The text of third_party/chart.js/chart.umd.min.js, compiled in (cmake/EmbedText.cmake).
std::string_view ChartJsSource();

namespace Tessel::Vela::Regress {

// The colour of a recording's bar in the found-ratio chart: red only when a gate on the found ratio
// failed (a recording that failed on latency alone keeps its green bar), grey when the replay gave
// no ratio to judge (it failed, or the service refused every request for its pace), else green.
std::string FoundRatioBarColour(const RecordingResult& recording);

// `section`: more of the page (the history's trend, regress/HistoryTrend.h), placed after the page's
// own script so that it can draw with Chart.js.
std::string ReportToHtml(const Report& report, std::string_view section = {});

// Appends a text meant for a <script> element: "</" would end the element early, so it is written
// "<\/" (the same string in JavaScript and in JSON).
void AppendScriptText(std::string& page, std::string_view text);

// Appends JSON data meant for a <script type="application/json"> element. No text from a report
// (a recording named "<!--<script>a.tfs") may change how the page is read: every '<', '>' and '&'
// is written as a JSON escape (\u003c, \u003e, \u0026), which JSON.parse reads back as the same text.
void AppendJsonData(std::string& page, std::string_view json);

}  // namespace Tessel::Vela::Regress
