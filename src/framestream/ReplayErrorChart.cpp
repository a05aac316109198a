#include "framestream/ReplayErrorChart.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>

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
    all.push_back(point);
    Redraw();
}

void ReplayErrorChart::Clear() {
    all.clear();
    Redraw();
}

std::optional<ReplayErrorChart::Point> ReplayErrorChart::worst() const {
    if (all.empty()) return std::nullopt;
    return *std::max_element(all.begin(), all.end(),
                             [](const Point& a, const Point& b) { return a.centimetres < b.centimetres; });
}

// Every bar is redrawn: a new largest error rescales them all.
void ReplayErrorChart::Redraw() {
    const std::optional<Point> top = worst();
    if (Engine::Text* scale = scaleText.Get()) {
        scale->SetText(top ? fmt::format("误差 最大 {:.1f} cm", top->centimetres) : std::string("误差 -"));
    }
    Engine::GameObject* chart = chartObject.Get();
    if (chart == nullptr) return;
    for (Engine::GameObject* child : chart->children()) Engine::Destroy(child);
    const double largest = top ? std::max(top->centimetres, 0.1) : 1.0;
    for (const Point& point : all) {
        Engine::GameObject* bar = Engine::GameObject::Create("ErrorBar", chart);
        auto* rect = bar->AddComponent<Engine::RectTransform>();
        const float height = static_cast<float>(std::clamp(point.centimetres / largest, 0.08, 1.0));
        rect->anchorMin = {point.at, 0.0f};
        rect->anchorMax = {point.at, height};
        rect->sizeDelta = {6.0f, 0.0f};
        auto* image = bar->AddComponent<Engine::Image>();
        image->color = ErrorColour(point.centimetres);
        image->raycastTarget = false;
    }
}

}  // namespace Tessel::Vela::Validation
