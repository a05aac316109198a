#include "framestream/deskreplay/ReplayErrorChart.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Tessel::Vela::Validation {

Engine::Color ReplayErrorChart::ErrorColour(double centimetres) {
    if (centimetres < 5) return {0.2f, 0.85f, 0.3f, 1.0f};
    if (centimetres < 20) return {1.0f, 0.72f, 0.1f, 1.0f};
    return {0.95f, 0.25f, 0.2f, 1.0f};
}

void ReplayErrorChart::Bind(Engine::GameObject* chart, Engine::Text* scale) {
    chartObject = chart;
    scaleText = scale;
    Redraw();
}

void ReplayErrorChart::Add(const Point& point) {
    constexpr double SameFrame = 0.001;  // seconds
    const auto again = std::find_if(all.begin(), all.end(), [&point](const Point& known) {
        return known.set == point.set && std::abs(known.timestamp - point.timestamp) < SameFrame;
    });
    if (again != all.end()) {
        *again = point;
    } else {
        all.push_back(point);
    }
    Redraw();
}

void ReplayErrorChart::Clear() {
    all.clear();
    for (const auto& bar : bars) {
        if (Engine::GameObject* object = bar.Get()) Engine::Destroy(object);
    }
    bars.clear();
    Redraw();
}

std::optional<ReplayErrorChart::Point> ReplayErrorChart::worst() const {
    if (all.empty()) return std::nullopt;
    return *std::max_element(all.begin(), all.end(),
                             [](const Point& a, const Point& b) { return a.centimetres < b.centimetres; });
}

// Every bar is laid out again: a new largest error rescales them all. The bars stay the same objects;
// one is added per new point.
void ReplayErrorChart::Redraw() {
    const std::optional<Point> top = worst();
    if (Engine::Text* scale = scaleText.Get()) {
        scale->SetText(top ? fmt::format("误差 最大 {:.1f} cm", top->centimetres) : std::string("误差 -"));
    }
    Engine::GameObject* chart = chartObject.Get();
    if (chart == nullptr) return;
    const double largest = top ? std::max(top->centimetres, 0.1) : 1.0;
    const auto* area = chart->GetComponent<Engine::RectTransform>();
    const float chartHeight = area ? area->rect().height : 0.0f;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == bars.size()) {
            Engine::GameObject* made = Engine::GameObject::Create("ErrorBar", chart);
            made->AddComponent<Engine::RectTransform>();
            made->AddComponent<Engine::Image>()->raycastTarget = false;
            bars.emplace_back(made);
        }
        Engine::GameObject* bar = bars[i].Get();
        if (bar == nullptr) continue;
        const Point& point = all[i];
        auto* rect = bar->GetComponent<Engine::RectTransform>();
        const float share = static_cast<float>(std::clamp(point.centimetres / largest, 0.08, 1.0));
        // Standing on the chart's bottom edge, as high as its share of the chart.
        rect->anchorMin = rect->anchorMax = {point.at, 0.0f};
        rect->pivot = {0.5f, 0.0f};
        rect->anchoredPosition = {0.0f, 0.0f};
        rect->sizeDelta = {6.0f, share * chartHeight};
        bar->GetComponent<Engine::Image>()->color = ErrorColour(point.centimetres);
    }
}

}  // namespace Tessel::Vela::Validation
