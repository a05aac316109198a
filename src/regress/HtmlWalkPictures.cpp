#include "regress/HtmlWalkPictures.h"

#include "base/JsonWriter.h"
#include "localize/WalkPicture.h"

#include <fmt/format.h>

namespace Tessel::Vela::Regress {

namespace {

constexpr std::string_view Section = R"html(<h2>Where localization fails</h2>
<p class="note">Each walk seen from above, north up: the camera's true path (grey, the ring marks its start), the
block's tags (dark strokes, their ticks point into the room) and every answer where the camera stood when its frame
was taken.</p>
<div id="walk-legend-row"></div>
<div id="walks" class="charts"></div>
)html";

constexpr std::string_view Script = R"js(
(function () {
  const report = JSON.parse(document.getElementById('report-data').textContent);
  const legend = JSON.parse(document.getElementById('walk-legend').textContent);
  const el = (tag, text, cls) => { const e = document.createElement(tag); if (text !== undefined) e.textContent = text; if (cls) e.className = cls; return e; };
  const row = document.getElementById('walk-legend-row');
  for (const entry of legend) {
    const item = el('span', undefined, 'legend-item');
    const dot = el('span', undefined, 'legend-dot');
    dot.style.background = entry.colour;
    item.appendChild(dot);
    item.appendChild(document.createTextNode(entry.label));
    row.appendChild(item);
  }
  const walks = document.getElementById('walks');
  let drawn = 0;
  for (const r of report.recordings) {
    const w = r.walk;
    if (!w) continue;
    const figure = el('figure');
    const canvas = el('canvas');
    canvas.width = 420; canvas.height = 420;
    figure.appendChild(canvas);
    const found = w.answers.filter(a => a.status === 'Found').length;
    figure.appendChild(el('figcaption', r.name + ' · ' + w.answers.length + ' answers, ' + found + ' Found' +
                                        (w.tags.length ? '' : ' · no tags to show')));
    walks.appendChild(figure);
    const g = canvas.getContext('2d');
    const pad = 24;
    const spanX = Math.max(w.max[0] - w.min[0], 1e-3), spanZ = Math.max(w.max[1] - w.min[1], 1e-3);
    const scale = Math.min((canvas.width - 2 * pad) / spanX, (canvas.height - 2 * pad) / spanZ);
    const left = (canvas.width - spanX * scale) / 2, top = (canvas.height - spanZ * scale) / 2;
    const X = x => left + (x - w.min[0]) * scale;
    const Y = z => top + (w.max[1] - z) * scale;  // north (+z) up
    g.fillStyle = '#fafafa'; g.fillRect(0, 0, canvas.width, canvas.height);
    g.strokeStyle = '#e3e3e3'; g.lineWidth = 1;
    for (let x = Math.ceil(w.min[0]); x <= w.max[0]; ++x) { g.beginPath(); g.moveTo(X(x), Y(w.min[1])); g.lineTo(X(x), Y(w.max[1])); g.stroke(); }
    for (let z = Math.ceil(w.min[1]); z <= w.max[1]; ++z) { g.beginPath(); g.moveTo(X(w.min[0]), Y(z)); g.lineTo(X(w.max[0]), Y(z)); g.stroke(); }
    g.fillStyle = '#555'; g.font = '11px sans-serif';
    g.fillText('grid 1 m', 6, canvas.height - 6);
    if (w.path.length) {
      g.strokeStyle = '#9e9e9e'; g.lineWidth = 2; g.beginPath();
      w.path.forEach((p, i) => i ? g.lineTo(X(p[0]), Y(p[1])) : g.moveTo(X(p[0]), Y(p[1])));
      g.stroke();
      g.beginPath(); g.arc(X(w.path[0][0]), Y(w.path[0][1]), 7, 0, 2 * Math.PI); g.stroke();
    }
    for (const t of w.tags) {
      g.strokeStyle = '#263238'; g.lineWidth = 4; g.beginPath();
      g.moveTo(X(t.from[0]), Y(t.from[1])); g.lineTo(X(t.to[0]), Y(t.to[1])); g.stroke();
      g.lineWidth = 1.5; g.beginPath();
      g.moveTo(X(t.centre[0]), Y(t.centre[1])); g.lineTo(X(t.centre[0] + 0.15 * t.facing[0]), Y(t.centre[1] + 0.15 * t.facing[1])); g.stroke();
      g.fillStyle = '#263238'; g.font = '10px sans-serif';
      g.fillText(String(t.id), X(t.centre[0] - 0.3 * t.facing[0]) - 6, Y(t.centre[1] - 0.3 * t.facing[1]) + 4);
    }
    for (const a of w.answers) {
      g.fillStyle = a.colour; g.strokeStyle = '#ffffff'; g.lineWidth = 1.5;
      g.beginPath(); g.arc(X(a.at[0]), Y(a.at[1]), 5.5, 0, 2 * Math.PI); g.fill(); g.stroke();
    }
    ++drawn;
  }
  if (!drawn) walks.appendChild(el('p', 'no recording with ground truth'));
  document.body.dataset.walks = String(drawn);
})();
)js";

}  // namespace

std::string_view WalkSectionHtml() { return Section; }

std::string_view WalkPicturesScript() { return Script; }

std::string WalkLegendJson(const Gates& gates) {
    using Status = AR::VelaTrackerLocalizationStatus;
    using Validation::WalkPicture;
    const Validation::WalkThresholds thresholds{gates.maxMedianPositionCm, gates.maxP90PositionCm};
    const struct {
        Status status;
        std::optional<double> cm;
        std::string label;
    } entries[] = {
        {Status::Found, 0.0, fmt::format("Found, error ≤ {:g} cm", thresholds.goodCm)},
        {Status::Found, thresholds.fairCm, fmt::format("Found, ≤ {:g} cm", thresholds.fairCm)},
        {Status::Found, thresholds.fairCm + 1, fmt::format("Found, over {:g} cm", thresholds.fairCm)},
        {Status::NotFound, std::nullopt, "NotFound"},
        {Status::WakingUp, std::nullopt, "WakingUp"},
        {Status::RequestTimeout, std::nullopt, "time-out or the service's limits"},
        {Status::UnknownError, std::nullopt, "error"},
    };
    Engine::JsonWriter json;
    json.BeginArray();
    for (const auto& entry : entries) {
        json.BeginObject();
        json.Key("colour").String(WalkPicture::Hex(WalkPicture::ColourOf(entry.status, entry.cm, thresholds)));
        json.Key("label").String(entry.label);
        json.EndObject();
    }
    json.EndArray();
    return json.Take();
}

}  // namespace Tessel::Vela::Regress
