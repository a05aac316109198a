#include "desktop/ui/UiPainter.h"

#include "desktop/TextureCache.h"
#include "desktop/ui/FontAtlas.h"
#include "desktop/ui/ShapePainter.h"
#include "desktop/ui/TextLayout.h"
#include "desktop/ui/UiGeometry.h"
#include "desktop/ui/UiInput.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ShapeGraphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace Tessel::Engine::Desktop {

namespace {

// Colours of the parts the painter draws itself (the model has no graphics for them).
constexpr Color trackColor{0.78f, 0.80f, 0.84f, 1};
constexpr Color fillColor{0.20f, 0.50f, 0.95f, 1};
constexpr Color handleColor{1, 1, 1, 1};
constexpr Color outlineColor{0.45f, 0.48f, 0.52f, 1};
constexpr Color inkColor{0.13f, 0.14f, 0.16f, 1};
constexpr Color listColor{1, 1, 1, 1};
constexpr Color chosenColor{0.84f, 0.90f, 1.0f, 1};
constexpr Color hoverColor{0.93f, 0.94f, 0.96f, 1};
// Transition tints of a control's graphic.
constexpr Color hoverTint{0.96f, 0.96f, 0.96f, 1};
constexpr Color pressTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
// Corner radius of control backgrounds, in canvas units.
constexpr float controlRounding = 12.0f;

ImU32 ToU32(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }
ImTextureID TextureId(unsigned int name) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name)); }

struct Painting {
    ImDrawList& list;
    const CanvasMapping& mapping;
    FontAtlas& fonts;
    TextureCache& textures;
    const UiInput& input;
    double time;
    std::size_t& drawn;
    std::unordered_map<const Graphic*, Color> tints;
    std::unordered_set<const Graphic*> rounded;
    std::unordered_set<const Component*> hidden;
};

// The window pixels of an axis-aligned rectangle, at least one pixel across each way: the GPU fills
// only the pixels whose centres a shape covers, so a rectangle thinner than a pixel that falls between
// two centres (a short bar of a chart in a small window) would fill none and vanish.
std::pair<glm::vec2, glm::vec2> AtLeastOnePixel(const Quad& q) {
    auto [low, high] = Bounds(q);
    for (int axis = 0; axis < 2; ++axis) {
        if (high[axis] - low[axis] >= 1.0f) continue;
        low[axis] = std::floor((low[axis] + high[axis]) / 2);
        high[axis] = low[axis] + 1.0f;
    }
    return {low, high};
}

void FillRect(Painting& p, const Rect& r, const Color& color, float roundingUnits = 0) {
    if (color.a <= 0.001f || r.width <= 0 || r.height <= 0) return;
    const Quad q = p.mapping.ToWindowQuad(r);
    if (p.mapping.axisAligned()) {
        const auto [low, high] = AtLeastOnePixel(q);
        const float ppu = p.mapping.PixelsPerUnit({r.x, r.y});
        const float rounding = std::min(roundingUnits * ppu, std::min(high.x - low.x, high.y - low.y) / 2);
        p.list.AddRectFilled(V(low), V(high), ToU32(color), rounding);
    } else {
        p.list.AddQuadFilled(V(q[3]), V(q[2]), V(q[1]), V(q[0]), ToU32(color));
    }
    ++p.drawn;
}

void OutlineRect(Painting& p, const Rect& r, const Color& color, float roundingUnits = 0) {
    const Quad q = p.mapping.ToWindowQuad(r);
    if (p.mapping.axisAligned()) {
        const auto [low, high] = Bounds(q);
        const float ppu = p.mapping.PixelsPerUnit({r.x, r.y});
        const float rounding = std::min(roundingUnits * ppu, std::min(high.x - low.x, high.y - low.y) / 2);
        p.list.AddRect(V(low), V(high), ToU32(color), rounding, 0, std::max(1.0f, ppu * 2));
    } else {
        p.list.AddQuad(V(q[3]), V(q[2]), V(q[1]), V(q[0]), ToU32(color));
    }
}

// Texture coordinates: (0, 0) is the picture's lower-left corner.
void ImageRect(Painting& p, unsigned int texture, const Rect& r, glm::vec2 uvLow, glm::vec2 uvHigh,
               const Color& color) {
    if (texture == 0 || color.a <= 0.001f) return;
    const Quad q = p.mapping.ToWindowQuad(r);
    p.list.AddImageQuad(TextureId(texture), V(q[3]), V(q[2]), V(q[1]), V(q[0]), ImVec2(uvLow.x, uvHigh.y),
                        ImVec2(uvHigh.x, uvHigh.y), ImVec2(uvHigh.x, uvLow.y), ImVec2(uvLow.x, uvLow.y), ToU32(color));
    ++p.drawn;
}

FontMetrics MetricsAt(const FontAtlas& fonts, float ppu) {
    FontMetrics metrics;
    metrics.advance = [&fonts, ppu](char32_t code, float size) { return fonts.Advance(code, size * ppu) / ppu; };
    metrics.ascent = fonts.ascentRatio();
    metrics.lineHeight = fonts.lineHeightRatio();
    return metrics;
}

struct TextRequest {
    std::string_view text;
    TextStyle style;
    bool rich = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
};

// Lays a text out in `r`; with `caret`, a marker character is appended whose position is the caret's.
TextBlock Layout(const Painting& p, const Rect& r, const TextRequest& request, float ppu, bool caret = false) {
    std::vector<StyledChar> chars = ParseRichText(request.text, request.style, request.rich);
    if (caret) chars.push_back({'|', chars.empty() ? request.style : chars.back().style});
    LayoutOptions options;
    options.box = {r.width, r.height};
    options.alignment = request.alignment;
    options.lineSpacing = request.lineSpacing;
    return LayoutText(chars, options, MetricsAt(p.fonts, ppu));
}

void DrawText(Painting& p, const Rect& r, const TextRequest& request) {
    if (request.text.empty()) return;
    const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    if (!p.mapping.Visible(centre)) return;
    const float ppu = p.mapping.PixelsPerUnit(centre);
    if (ppu < 0.01f) return;
    const TextBlock block = Layout(p, r, request, ppu);
    for (const PlacedGlyph& glyph : block.glyphs) {
        const float pixels = glyph.style.size * ppu;
        if (pixels < 1.0f || glyph.style.color.a <= 0.001f) continue;
        const glm::vec2 at = p.mapping.ToWindow({r.x + glyph.position.x, r.yMax() - glyph.position.y});
        const ImFont* font = p.fonts.FontFor(pixels);
        if (!font) return;
        const ImWchar code = glyph.code <= 0xFFFF ? static_cast<ImWchar>(glyph.code) : static_cast<ImWchar>('?');
        const ImU32 color = ToU32(glyph.style.color);
        font->RenderChar(&p.list, pixels, V(at), color, code);
        if (glyph.style.bold)
            font->RenderChar(&p.list, pixels, ImVec2(at.x + std::max(1.0f, pixels / 20), at.y), color, code);
    }
    ++p.drawn;
}

Rect Inset(const Rect& r, float dx, float dy) {
    return Rect{r.x + dx, r.y + dy, std::max(0.0f, r.width - 2 * dx), std::max(0.0f, r.height - 2 * dy)};
}

void DrawImage(Painting& p, const Image& image, const Rect& rect) {
    Color color = image.color;
    if (const auto tint = p.tints.find(&image); tint != p.tints.end()) color = Multiply(color, tint->second);
    Rect r = rect;
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    r.width *= fill;
    if (!image.sprite) {
        FillRect(p, r, color, p.rounded.contains(&image) ? controlRounding : 0);
        return;
    }
    const Texture2D& sprite = *image.sprite;
    Rect shown = r;
    if (image.preserveAspect && sprite.width() > 0 && sprite.height() > 0 && rect.width > 0 && rect.height > 0) {
        const float aspect = static_cast<float>(sprite.width()) / static_cast<float>(sprite.height());
        if (rect.width / rect.height > aspect) {
            shown.width = rect.height * aspect;
            shown.x = rect.x + (rect.width - shown.width) / 2;
        } else {
            shown.height = rect.width / aspect;
            shown.y = rect.y + (rect.height - shown.height) / 2;
        }
        shown.width *= fill;
    }
    ImageRect(p, p.textures.Get(image.sprite), shown, {0, 0}, {fill, 1}, color);
}

void DrawRawImage(Painting& p, const RawImage& image, const Rect& r) {
    Color color = image.color;
    if (const auto tint = p.tints.find(&image); tint != p.tints.end()) color = Multiply(color, tint->second);
    if (!image.texture) {
        FillRect(p, r, color);
        return;
    }
    const Rect& uv = image.uvRect;
    ImageRect(p, p.textures.Get(image.texture), r, {uv.x, uv.y}, {uv.x + uv.width, uv.y + uv.height}, color);
}

void DrawLabel(Painting& p, const Text& text, const Rect& r) {
    TextRequest request;
    request.text = text.text();
    request.style.size = static_cast<float>(text.fontSize);
    request.style.color = text.color;
    if (const auto tint = p.tints.find(&text); tint != p.tints.end())
        request.style.color = Multiply(request.style.color, tint->second);
    request.rich = text.supportRichText;
    request.alignment = text.alignment;
    request.lineSpacing = text.lineSpacing;
    DrawText(p, r, request);
}

void DrawSlider(Painting& p, const Slider& slider, const Rect& r) {
    const bool horizontal = r.width >= r.height;
    const float thickness = std::max(6.0f, (horizontal ? r.height : r.width) * 0.22f);
    const float knob = std::max(thickness * 1.2f, (horizontal ? r.height : r.width) * 0.42f);
    const float t = slider.normalizedValue();
    const Color fade = slider.IsInteractable() ? Color::White() : disabledTint;
    Rect track = horizontal ? Rect{r.x, r.y + (r.height - thickness) / 2, r.width, thickness}
                            : Rect{r.x + (r.width - thickness) / 2, r.y, thickness, r.height};
    FillRect(p, track, Multiply(trackColor, fade), thickness / 2);
    Rect filled = track;
    if (horizontal) {
        filled.width = track.width * t;
    } else {
        filled.height = track.height * t;
    }
    FillRect(p, filled, Multiply(fillColor, fade), thickness / 2);
    const glm::vec2 centre = horizontal ? glm::vec2{r.x + r.width * t, r.y + r.height / 2}
                                        : glm::vec2{r.x + r.width / 2, r.y + r.height * t};
    const glm::vec2 at = p.mapping.ToWindow(centre);
    const float radius = knob * p.mapping.PixelsPerUnit(centre);
    p.list.AddCircleFilled(V(at), radius, ToU32(Multiply(handleColor, fade)), 24);
    p.list.AddCircle(V(at), radius, ToU32(Multiply(outlineColor, fade)), 24, std::max(1.0f, radius / 10));
    ++p.drawn;
}

// A drawn check box at the left end of a toggle that has no check-mark graphic of its own.
void DrawCheckBox(Painting& p, const Toggle& toggle, const Rect& r) {
    const float side = std::min(r.height, 64.0f) * 0.8f;
    const Rect box{r.x + side * 0.1f, r.y + (r.height - side) / 2, side, side};
    const Color fade = toggle.IsInteractable() ? Color::White() : disabledTint;
    FillRect(p, box, Multiply(toggle.isOn() ? fillColor : listColor, fade), side * 0.18f);
    OutlineRect(p, box, Multiply(toggle.isOn() ? fillColor : outlineColor, fade), side * 0.18f);
    if (!toggle.isOn()) return;
    const glm::vec2 a = p.mapping.ToWindow({box.x + side * 0.22f, box.y + side * 0.52f});
    const glm::vec2 b = p.mapping.ToWindow({box.x + side * 0.42f, box.y + side * 0.30f});
    const glm::vec2 c = p.mapping.ToWindow({box.x + side * 0.78f, box.y + side * 0.72f});
    const float width = std::max(1.5f, side * 0.12f * p.mapping.PixelsPerUnit({box.x, box.y}));
    const ImVec2 points[] = {V(a), V(b), V(c)};
    p.list.AddPolyline(points, 3, ToU32(Multiply(Color::White(), fade)), 0, width);
}

void DrawDropdownDecoration(Painting& p, const Dropdown& dropdown, const Rect& r) {
    const float side = r.height * 0.28f;
    const glm::vec2 centre{r.xMax() - r.height * 0.45f, r.y + r.height / 2};
    const glm::vec2 a = p.mapping.ToWindow({centre.x - side / 2, centre.y + side / 4});
    const glm::vec2 b = p.mapping.ToWindow({centre.x + side / 2, centre.y + side / 4});
    const glm::vec2 c = p.mapping.ToWindow({centre.x, centre.y - side / 3});
    const Color fade = dropdown.IsInteractable() ? Color::White() : disabledTint;
    p.list.AddTriangleFilled(V(a), V(b), V(c), ToU32(Multiply(inkColor, fade)));
    if (!dropdown.captionText) {
        TextRequest request;
        const std::string shown = dropdown.ShownText();
        request.text = shown;
        request.style.size = r.height * 0.42f;
        request.style.color = Multiply(inkColor, fade);
        request.alignment = TextAnchor::MiddleLeft;
        DrawText(p, Rect{r.x + r.height * 0.3f, r.y, r.width - r.height * 1.2f, r.height}, request);
    }
    ++p.drawn;
}

void DrawInputDecoration(Painting& p, const InputField& field, const Rect& r) {
    const Text* label = field.textComponent.Get();
    const bool ownText = !label || !label->isActiveAndEnabled();
    TextRequest request;
    const std::string shown = field.displayText();
    Rect box = r;
    if (ownText) {
        request.text = shown;
        request.style.size = std::min(r.height * 0.5f, 48.0f);
        request.style.color = inkColor;
        request.rich = false;
        request.alignment = field.multiLine ? TextAnchor::UpperLeft : TextAnchor::MiddleLeft;
        box = Inset(r, request.style.size * 0.4f, field.multiLine ? request.style.size * 0.3f : 0.0f);
        DrawText(p, box, request);
    } else {
        request.text = label->text();
        request.style.size = static_cast<float>(label->fontSize);
        request.style.color = label->color;
        request.rich = label->supportRichText;
        request.alignment = label->alignment;
        request.lineSpacing = label->lineSpacing;
        if (const auto located = Locate(*label->gameObject())) box = located->rect;
    }
    if (p.input.focusedField() != &field || std::fmod(p.time, 1.0) >= 0.55) return;
    const glm::vec2 centre{box.x + box.width / 2, box.y + box.height / 2};
    const float ppu = p.mapping.PixelsPerUnit(centre);
    if (ppu < 0.01f) return;
    const TextBlock block = Layout(p, box, request, ppu, true);
    if (block.glyphs.empty()) return;
    const PlacedGlyph& marker = block.glyphs.back();
    const float height = marker.style.size * p.fonts.lineHeightRatio();
    const glm::vec2 top = p.mapping.ToWindow({box.x + marker.position.x, box.yMax() - marker.position.y});
    const glm::vec2 bottom = p.mapping.ToWindow({box.x + marker.position.x, box.yMax() - marker.position.y - height});
    p.list.AddLine(V(top), V(bottom), ToU32(request.style.color), std::max(1.0f, ppu * 2.5f));
}

void DrawDropdownList(Painting& p, const Dropdown& dropdown) {
    const std::vector<Rect> rows = DropdownListRects(dropdown);
    if (rows.empty()) return;
    Rect all = rows.front();
    for (const Rect& row : rows) {
        const float x0 = std::min(all.x, row.x);
        const float y0 = std::min(all.y, row.y);
        const float x1 = std::max(all.xMax(), row.xMax());
        const float y1 = std::max(all.yMax(), row.yMax());
        all = Rect{x0, y0, x1 - x0, y1 - y0};
    }
    FillRect(p, Rect{all.x + 6, all.y - 6, all.width, all.height}, Color{0, 0, 0, 0.18f}, 8);
    FillRect(p, all, listColor, 8);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index == dropdown.value()) {
            FillRect(p, rows[i], chosenColor);
        } else if (index == p.input.hoveredOption()) {
            FillRect(p, rows[i], hoverColor);
        }
        TextRequest request;
        request.text = dropdown.options()[i].text;
        request.style.size = rows[i].height * 0.42f;
        request.style.color = inkColor;
        request.rich = false;
        request.alignment = TextAnchor::MiddleLeft;
        DrawText(p, Inset(rows[i], rows[i].height * 0.3f, 0), request);
    }
    OutlineRect(p, all, outlineColor, 8);
}

// A read-only field (a form locked while its request is under way) looks as greyed out as a button
// that cannot be pressed: it takes no typing either.
Color StateTint(const Selectable& control, const UiInput& input) {
    if (!control.IsInteractable()) return disabledTint;
    if (const auto* field = dynamic_cast<const InputField*>(&control); field && field->readOnly) return disabledTint;
    if (input.pressedControl() == &control) return pressTint;
    if (input.hoveredControl() == &control) return hoverTint;
    return Color::White();
}

void PrepareControls(Painting& p, Canvas& canvas) {
    for (Selectable* control : canvas.gameObject()->GetComponentsInChildren<Selectable>(false)) {
        const Graphic* target = control->targetGraphic.Get();
        if (!target) target = control->gameObject()->GetComponent<Graphic>();
        if (target) {
            p.tints[target] = StateTint(*control, p.input);
            if (dynamic_cast<const Image*>(target)) p.rounded.insert(target);
        }
        if (const auto* toggle = dynamic_cast<const Toggle*>(control); toggle && !toggle->isOn()) {
            if (const Component* mark = toggle->graphic.Get()) p.hidden.insert(mark);
        }
    }
}

void PaintObject(Painting& p, const UiVisit& visit) {
    GameObject& object = *visit.object;
    for (Component* component : object.components()) {
        if (!component->isActiveAndEnabled() || p.hidden.contains(component)) continue;
        if (auto* image = dynamic_cast<Image*>(component)) {
            DrawImage(p, *image, visit.rect);
        } else if (auto* raw = dynamic_cast<RawImage*>(component)) {
            DrawRawImage(p, *raw, visit.rect);
        } else if (auto* text = dynamic_cast<Text*>(component)) {
            DrawLabel(p, *text, visit.rect);
        } else if (auto* shapes = dynamic_cast<ShapeGraphic*>(component)) {
            p.drawn += PaintShapes(p.list, p.mapping, p.fonts, *shapes, visit.rect);
        }
    }
    for (Component* component : object.components()) {
        if (!component->isActiveAndEnabled()) continue;
        if (auto* slider = dynamic_cast<Slider*>(component)) {
            DrawSlider(p, *slider, visit.rect);
        } else if (auto* toggle = dynamic_cast<Toggle*>(component); toggle && !toggle->graphic) {
            DrawCheckBox(p, *toggle, visit.rect);
        } else if (auto* dropdown = dynamic_cast<Dropdown*>(component)) {
            DrawDropdownDecoration(p, *dropdown, visit.rect);
        } else if (auto* field = dynamic_cast<InputField*>(component)) {
            DrawInputDecoration(p, *field, visit.rect);
        }
    }
}

}  // namespace

void UiPainter::CollectGlyphs(const UiInput& input) const {
    for (Canvas* canvas : Canvas::ActiveRootCanvases()) {
        for (const Text* text : canvas->gameObject()->GetComponentsInChildren<Text>(false))
            if (text->isActiveAndEnabled()) fonts.Require(text->text());
        for (const ShapeGraphic* shapes : canvas->gameObject()->GetComponentsInChildren<ShapeGraphic>(false))
            if (shapes->isActiveAndEnabled())
                for (const ShapeGraphic::Label& label : shapes->labels) fonts.Require(label.text);
        for (const Dropdown* dropdown : canvas->gameObject()->GetComponentsInChildren<Dropdown>(false))
            if (!dropdown->captionText) fonts.Require(dropdown->ShownText());
        for (const InputField* field : canvas->gameObject()->GetComponentsInChildren<InputField>(false)) {
            const Text* label = field->textComponent.Get();
            if (!label || !label->isActiveAndEnabled()) fonts.Require(field->displayText());
        }
    }
    if (const Dropdown* open = input.openDropdown())
        for (const auto& option : open->options()) fonts.Require(option.text);
}

void UiPainter::Paint(ImDrawList& list, glm::vec2 windowSize, const UiInput& input, double time) {
    drawn = 0;
    for (Canvas* canvas : Canvas::ActiveRootCanvases()) {
        const auto mapping = CanvasMapping::For(*canvas, windowSize);
        if (!mapping) continue;
        Painting p{list, *mapping, fonts, textures, input, time, drawn, {}, {}, {}};
        PrepareControls(p, *canvas);
        WalkCanvas(*canvas, [&](const UiVisit& visit) {
            if (visit.clip) {
                const auto [low, high] = Bounds(mapping->ToWindowQuad(*visit.clip));
                list.PushClipRect(V(low), V(high), true);
            }
            PaintObject(p, visit);
            if (visit.clip) list.PopClipRect();
            return true;
        });
    }
    if (const Dropdown* open = input.openDropdown()) {
        const auto* canvas = open->gameObject()->GetComponentInParent<Canvas>();
        if (const auto mapping = canvas ? CanvasMapping::For(*canvas->rootCanvas(), windowSize) : std::nullopt) {
            Painting p{list, *mapping, fonts, textures, input, time, drawn, {}, {}, {}};
            DrawDropdownList(p, *open);
        }
    }
}

}  // namespace Tessel::Engine::Desktop
