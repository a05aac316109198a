#include "desktop/ui/ShapePainter.h"

#include "desktop/ui/FontAtlas.h"
#include "desktop/ui/UiGeometry.h"
#include "engine/ui/ShapeGraphic.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

namespace Tessel::Engine::Desktop {

namespace {

ImU32 ToU32(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

}  // namespace

std::size_t PaintShapes(ImDrawList& list, const CanvasMapping& mapping, FontAtlas& fonts, const ShapeGraphic& shapes,
                        const Rect& rect) {
    const auto at = [&](glm::vec2 unit) {
        const glm::vec2 p = mapping.ToWindow({rect.x + unit.x * rect.width, rect.y + unit.y * rect.height});
        return ImVec2(p.x, p.y);
    };
    const float ppu = mapping.PixelsPerUnit({rect.x + rect.width / 2, rect.y + rect.height / 2});
    std::size_t drawn = 0;
    if (shapes.color.a > 0.001f) {
        const Quad q = mapping.ToWindowQuad(rect);
        list.AddQuadFilled(ImVec2(q[3].x, q[3].y), ImVec2(q[2].x, q[2].y), ImVec2(q[1].x, q[1].y),
                           ImVec2(q[0].x, q[0].y), ToU32(shapes.color));
        ++drawn;
    }
    std::vector<ImVec2> points;
    for (const ShapeGraphic::Polyline& line : shapes.lines) {
        if (line.points.size() < 2 || line.colour.a <= 0.001f) continue;
        points.clear();
        for (const glm::vec2& p : line.points) points.push_back(at(p));
        list.AddPolyline(points.data(), static_cast<int>(points.size()), ToU32(line.colour), ImDrawFlags_None,
                         std::max(1.0f, line.width * ppu));
        ++drawn;
    }
    for (const ShapeGraphic::Dot& dot : shapes.dots) {
        const float radius = std::max(1.0f, dot.radius * ppu);
        list.AddCircleFilled(at(dot.at), radius, ToU32(dot.fill));
        if (dot.outline.a > 0.001f) list.AddCircle(at(dot.at), radius, ToU32(dot.outline), 0, std::max(1.0f, ppu));
        ++drawn;
    }
    for (const ShapeGraphic::Label& label : shapes.labels) {
        const float pixels = label.size * ppu;
        ImFont* font = fonts.FontFor(pixels);
        if (font == nullptr || pixels < 1.0f || label.text.empty()) continue;
        const ImVec2 size = font->CalcTextSizeA(pixels, 1e9f, 0.0f, label.text.c_str());
        const ImVec2 centre = at(label.at);
        list.AddText(font, pixels, ImVec2(centre.x - size.x / 2, centre.y - size.y / 2), ToU32(label.colour),
                     label.text.c_str());
        ++drawn;
    }
    return drawn;
}

}  // namespace Tessel::Engine::Desktop
