#include "regress/HistoryTrend.h"

#include "base/JsonWriter.h"
#include "regress/HtmlReport.h"
#include "regress/detail/OptionalNumber.h"

#include <algorithm>
#include <map>
#include <set>

namespace Tessel::Vela::Regress {

namespace {

std::set<std::string> GatesOf(const HistoryRun& run) {
    std::set<std::string> gates;
    for (const GateFailure& failure : run.failures) gates.insert(failure.gate);
    return gates;
}

std::string TrendToJson(const Trend& trend) {
    Engine::JsonWriter json(Engine::JsonWriter::Layout::Compact);
    json.BeginObject();
    json.Key("points").BeginArray();
    for (const TrendPoint& p : trend.points) {
        json.BeginObject();
        json.Key("run").Int(p.run);
        json.Key("time").String(p.time);
        json.Key("passed").Bool(p.passed);
        json.Key("foundRatio").Double(p.foundRatio);
        detail::WriteOptionalNumber(json, "medianPositionCm", p.medianPositionCm);
        detail::WriteOptionalNumber(json, "p90PositionCm", p.p90PositionCm);
        detail::WriteOptionalNumber(json, "medianResponseMs", p.medianResponseMs);
        json.EndObject();
    }
    json.EndArray();
    json.Key("onsets").BeginArray();
    for (const GateOnset& onset : trend.onsets) {
        json.BeginObject();
        json.Key("gate").String(onset.gate);
        json.Key("run").Int(onset.run);
        json.Key("time").String(onset.time);
        json.Key("recordings").BeginArray();
        for (const std::string& name : onset.recordings) json.String(name);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Take();
}

constexpr std::string_view SectionHtml = R"html(
<section id="trend">
<h2 id="trend-title"></h2>
<ul id="trend-onsets"></ul>
<div class="charts">
<canvas id="trend-found" width="380" height="240"></canvas>
<canvas id="trend-position" width="380" height="240"></canvas>
<canvas id="trend-latency" width="380" height="240"></canvas>
</div>
</section>
)html";

constexpr std::string_view SectionScript = R"js(
(function () {
  const trend = JSON.parse(document.getElementById('trend-data').textContent);
  const section = document.getElementById('trend');
  // Beside the verdict, where a map builder looks first.
  document.getElementById('failures').after(section);
  const points = trend.points;
  document.getElementById('trend-title').textContent = 'Trend of the last ' + points.length +
    (points.length === 1 ? ' run' : ' runs') + ' of this service on this set';
  const onsets = document.getElementById('trend-onsets');
  const item = (text, cls) => { const li = document.createElement('li'); li.textContent = text; if (cls) li.className = cls; onsets.appendChild(li); };
  for (const o of trend.onsets) {
    item('gate ' + o.gate + ' began to fail at run ' + o.run + ' (' + o.time + '), for ' + o.recordings.join(', '), 'fail');
  }
  if (trend.onsets.length === 0) item('every gate holds in the latest run', 'pass');
  const labels = points.map(p => 'run ' + p.run);
  const colours = points.map(p => p.passed ? '#2ca02c' : '#d62728');
  const line = (id, title, unit, sets, scales) => new Chart(document.getElementById(id), {
    type: 'line', data: {labels: labels, datasets: sets.map(s => Object.assign({pointBackgroundColor: colours, pointBorderColor: colours, pointRadius: 5, spanGaps: true}, s))},
    options: {plugins: {title: {display: true, text: title}}, scales: Object.assign({y: {beginAtZero: true, title: {display: true, text: unit}}}, scales || {})}
  });
  line('trend-found', 'Found ratio per run', 'found / examined', [{label: 'found ratio', borderColor: '#1f77b4', data: points.map(p => p.foundRatio)}], {y: {min: 0, max: 1}});
  line('trend-position', 'Position error per run', 'cm', [
    {label: 'median', borderColor: '#1f77b4', data: points.map(p => p.medianPositionCm)},
    {label: 'p90', borderColor: '#ff7f0e', data: points.map(p => p.p90PositionCm)}]);
  line('trend-latency', 'Median response time per run', 'ms', [{label: 'median', borderColor: '#9467bd', data: points.map(p => p.medianResponseMs)}]);
  document.body.dataset.trend = String(points.length);
})();
)js";

}  // namespace

Trend TrendOf(const std::vector<HistoryRun>& runs, std::size_t count) {
    Trend trend;
    const std::size_t first = runs.size() > count ? runs.size() - count : 0;
    for (std::size_t i = first; i < runs.size(); ++i) {
        const HistoryRun& run = runs[i];
        trend.points.push_back({run.run, run.time, run.passed, run.foundRatio, run.medianPositionCm, run.p90PositionCm,
                                run.medianResponseMs});
    }
    if (runs.empty()) return trend;
    const HistoryRun& latest = runs.back();
    std::map<std::string, std::vector<std::string>> failing;
    for (const GateFailure& failure : latest.failures) failing[failure.gate].push_back(failure.recording);
    for (auto& [gate, recordings] : failing) {
        std::size_t onset = runs.size() - 1;
        while (onset > 0 && GatesOf(runs[onset - 1]).contains(gate)) --onset;
        trend.onsets.push_back({gate, runs[onset].run, runs[onset].time, std::move(recordings)});
    }
    return trend;
}

std::string TrendSection(const Trend& trend) {
    std::string section(SectionHtml);
    section += "<script type=\"application/json\" id=\"trend-data\">";
    AppendJsonData(section, TrendToJson(trend));
    section += "</script>\n<script>";
    AppendScriptText(section, SectionScript);
    section += "</script>\n";
    return section;
}

}  // namespace Tessel::Vela::Regress
