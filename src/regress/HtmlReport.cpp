#include "regress/HtmlReport.h"

#include "base/JsonWriter.h"
#include "regress/HtmlWalkPictures.h"
#include "regress/LatencyHistogram.h"
#include "regress/ReportJson.h"

#include <cstdint>
#include <vector>

namespace Tessel::Vela::Regress {

namespace {

// The page's own script: everything it shows is built from the embedded report with textContent,
// so a recording's name can never become markup.
constexpr std::string_view PageScript = R"js(
(function () {
  const report = JSON.parse(document.getElementById('report-data').textContent);
  const el = (tag, text, cls) => { const e = document.createElement(tag); if (text !== undefined) e.textContent = text; if (cls) e.className = cls; return e; };
  const fixed = (v, digits) => v === null || v === undefined ? '–' : v.toFixed(digits);
  const palette = ['#1f77b4', '#ff7f0e', '#2ca02c', '#d62728', '#9467bd', '#8c564b', '#e377c2', '#7f7f7f', '#bcbd22', '#17becf'];

  document.getElementById('verdict').textContent = report.passed ? 'PASSED' : 'FAILED';
  document.getElementById('verdict').className = report.passed ? 'pass' : 'fail';
  document.getElementById('meta').textContent = 'service ' + (report.serviceName ? report.serviceName + ' (' + report.appId + ')' : report.appId) + ' · ' + report.recordings.length +
    ' recordings · ' + report.created + (report.shard ? ' · shard ' + report.shard : '') +
    (report.clientFault ? ' · simulated client fault: ' + report.clientFault : '') +
    (report.baseline ? ' · baseline ' + report.baseline : '');

  const failures = document.getElementById('failures');
  for (const f of report.failures) failures.appendChild(el('li', f.recording + ': ' + f.gate + ' — ' + f.message));
  if (report.failures.length === 0) failures.appendChild(el('li', 'every gate holds'));

  const rows = document.getElementById('rows');
  for (const r of report.recordings) {
    const tr = el('tr', undefined, r.failures.length ? 'fail' : 'pass');
    [r.name, r.expectedOutcome, r.found + '/' + r.examined, fixed(r.foundRatio, 2), fixed(r.positionCm.median, 2),
     fixed(r.positionCm.p90, 2), fixed(r.positionCm.max, 2), fixed(r.rotationDegrees.median, 3),
     r.medianLatencySeconds === null ? '–' : (r.medianLatencySeconds * 1000).toFixed(1),
     r.failures.length ? r.failures.map(f => f.gate).join(', ') : 'pass'].forEach(t => tr.appendChild(el('td', t)));
    tr.insertBefore(el('td', String(r.refusedForPace || 0), 'pace'), tr.children[3]);
    rows.appendChild(tr);
  }
  const refused = report.recordings.reduce((sum, r) => sum + (r.refusedForPace || 0), 0);
  if (refused > 0)
    document.getElementById('pace').textContent = refused + ' answers refused for the client\'s pace ' +
      '(QpsLimitExceeded, RequestIntervalTooLow): the client\'s, not the map\'s; never examined.';

  Chart.defaults.animation = false;
  Chart.defaults.responsive = false;
  let charts = 0;
  const errorSets = report.recordings.map((r, i) => ({
    label: r.name, showLine: true, borderColor: palette[i % palette.length], backgroundColor: palette[i % palette.length],
    data: r.points.filter(p => p.positionCm !== null).map(p => ({x: p.seconds, y: p.positionCm}))
  }));
  new Chart(document.getElementById('error-chart'), {
    type: 'scatter', data: {datasets: errorSets},
    options: {plugins: {title: {display: true, text: 'Position error of each Found answer'}},
              scales: {x: {title: {display: true, text: 'seconds into the recording'}},
                       y: {title: {display: true, text: 'cm'}, beginAtZero: true}}}
  });
  ++charts;

  const bins = JSON.parse(document.getElementById('latency-bins').textContent);
  const binDigits = bins.width < 1 ? 1 : (Number.isInteger(bins.width) ? 0 : 1);
  const binEdge = i => (bins.start + i * bins.width).toFixed(binDigits);
  new Chart(document.getElementById('latency-chart'), {
    type: 'bar',
    data: {labels: bins.counts.map((_, i) => binEdge(i) + '–' + binEdge(i + 1)), datasets: [{label: 'answers', data: bins.counts, backgroundColor: '#1f77b4'}]},
    options: {plugins: {title: {display: true, text: 'Response time (ms) of the examined answers'}, legend: {display: false}},
              scales: {x: {title: {display: true, text: 'ms, bins of ' + bins.width + ' ms'}}, y: {beginAtZero: true, ticks: {precision: 0}}}}
  });
  ++charts;

  const foundColours = JSON.parse(document.getElementById('found-colours').textContent);
  new Chart(document.getElementById('found-chart'), {
    type: 'bar',
    data: {labels: report.recordings.map(r => r.name),
           datasets: [{label: 'found ratio', data: report.recordings.map(r => r.foundRatio),
                       backgroundColor: foundColours}]},
    options: {plugins: {title: {display: true, text: 'Found ratio per recording'}, legend: {display: false}},
              scales: {y: {min: 0, max: 1}}}
  });
  ++charts;

  const thumbs = document.getElementById('thumbnails');
  for (const r of report.recordings) {
    for (const t of r.thumbnails) {
      const figure = el('figure');
      const img = el('img');
      img.src = 'data:image/jpeg;base64,' + t.jpegBase64;
      img.alt = r.name + ' answer ' + t.answer;
      figure.appendChild(img);
      figure.appendChild(el('figcaption', r.name + ' #' + t.answer + ': ' + t.reason));
      thumbs.appendChild(figure);
    }
  }
  if (!thumbs.children.length) thumbs.appendChild(el('p', 'no answer to show'));
  document.body.dataset.charts = String(charts);
})();
)js";

constexpr std::string_view PageHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Localization regression report</title>
<style>
body { font-family: sans-serif; margin: 24px; color: #222; }
h1 { font-size: 22px; margin-bottom: 4px; }
#meta { color: #555; margin-bottom: 12px; }
.pass { color: #1a7f37; } .fail { color: #c62828; }
#verdict { font-weight: bold; font-size: 18px; }
table { border-collapse: collapse; margin: 12px 0; }
th, td { border: 1px solid #ccc; padding: 4px 8px; text-align: right; }
td:first-child, th:first-child, td:last-child, th:last-child { text-align: left; }
tr.fail td { background: #fdecea; }
.charts { display: flex; flex-wrap: wrap; gap: 16px; }
figure { display: inline-block; margin: 8px; } figcaption { font-size: 12px; color: #555; }
.note { color: #555; max-width: 900px; }
.legend-item { display: inline-block; margin-right: 14px; font-size: 13px; }
.legend-dot { display: inline-block; width: 11px; height: 11px; border-radius: 50%; margin-right: 5px; vertical-align: -1px; }
</style>
</head>
<body>
<h1>Localization regression report</h1>
<div id="meta"></div>
<div>Verdict: <span id="verdict"></span></div>
<ul id="failures"></ul>
<table>
<thead><tr><th>recording</th><th>expected</th><th>found</th><th>refused for pace</th><th>found ratio</th><th>median cm</th><th>p90 cm</th>
<th>max cm</th><th>median °</th><th>median ms</th><th>gates</th></tr></thead>
<tbody id="rows"></tbody>
</table>
<p id="pace" class="note"></p>
<div class="charts">
<canvas id="error-chart" width="640" height="320"></canvas>
<canvas id="latency-chart" width="480" height="320"></canvas>
<canvas id="found-chart" width="480" height="320"></canvas>
</div>
<h2>Worst answers</h2>
<div id="thumbnails"></div>
)html";

}  // namespace

// A text inside <script>: "</" would end the element early, so it is written "<\/" (the same string
// in JavaScript and in JSON).
void AppendScriptText(std::string& page, std::string_view text) {
    // Looks one byte ahead within this text, so a pair split between two calls would go unseen;
    // each caller hands over a whole text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        page += text[i];
        // Puts the backslash after the '<' just copied, so 1</2 becomes 1<\/2. It goes by these
        // two characters alone, which covers a closing tag in any letter case. The length test
        // keeps a '<' at the very end from reading past the text.
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') page += '\\';
    }
}

void AppendJsonData(std::string& page, std::string_view json) {
    for (const char c : json) {
        if (c == '<') {
            page += "\\u003c";
        } else if (c == '>') {
            page += "\\u003e";
        } else if (c == '&') {
            page += "\\u0026";
        } else {
            page += c;
        }
    }
}

namespace {

// The bins of the response-time chart, over the examined answers' times in milliseconds.
std::string LatencyBinsJson(const Report& report) {
    std::vector<double> milliseconds;
    for (const RecordingResult& recording : report.recordings) {
        for (const AnswerPoint& point : recording.answers) {
            if (point.responseSeconds && IsExamined(point.status))
                milliseconds.push_back(*point.responseSeconds * 1000.0);
        }
    }
    const LatencyHistogram histogram = LatencyHistogram::Of(std::move(milliseconds));
    Engine::JsonWriter json;
    json.BeginObject().Key("start").Double(histogram.start).Key("width").Double(histogram.width);
    json.Key("counts").BeginArray();
    for (const std::size_t count : histogram.counts) json.Int(static_cast<std::int64_t>(count));
    json.EndArray().EndObject();
    return json.Take();
}

}  // namespace

std::string FoundRatioBarColour(const RecordingResult& recording) {
    bool ratioFailed = false, noRatio = false;
    for (const GateFailure& failure : recording.failures) {
        ratioFailed = ratioFailed || failure.gate == "found-ratio" || failure.gate == "baseline-found-ratio" ||
                      failure.gate == "not-found";
        noRatio = noRatio || failure.gate == "replay" || failure.gate == "client-pace";
    }
    return ratioFailed ? "#d62728" : noRatio ? "#9e9e9e" : "#2ca02c";
}

std::string ReportToHtml(const Report& report, std::string_view section) {
    const std::string_view chart = ChartJsSource();
    const std::string data = ReportToJson(report);
    std::string page;
    page.reserve(PageHead.size() + chart.size() + data.size() + PageScript.size() + 256);
    page += PageHead;
    page += WalkSectionHtml();
    page += "<script type=\"application/json\" id=\"report-data\">";
    AppendJsonData(page, data);
    page += "</script>\n<script type=\"application/json\" id=\"latency-bins\">";
    AppendJsonData(page, LatencyBinsJson(report));
    page += "</script>\n<script type=\"application/json\" id=\"found-colours\">";
    Engine::JsonWriter colours;
    colours.BeginArray();
    for (const RecordingResult& recording : report.recordings) colours.String(FoundRatioBarColour(recording));
    colours.EndArray();
    AppendJsonData(page, colours.Take());
    page += "</script>\n<script type=\"application/json\" id=\"walk-legend\">";
    AppendJsonData(page, WalkLegendJson(report.gates));
    page += "</script>\n<script>\n";
    AppendScriptText(page, chart);
    page += "\n</script>\n<script>";
    AppendScriptText(page, PageScript);
    page += "</script>\n<script>";
    AppendScriptText(page, WalkPicturesScript());
    page += "</script>\n";
    page += section;
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace Tessel::Vela::Regress
