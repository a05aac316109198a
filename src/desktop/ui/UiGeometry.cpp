#include "desktop/ui/UiGeometry.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Engine::Desktop {

namespace {

// The clip rectangle an object imposes on its children: a scroll view's viewport (or the scroll
// view itself when it has no viewport) shows its content only inside its own rectangle.
bool ClipsChildren(const GameObject& object) {
    const auto* rect = object.GetComponent<RectTransform>();
    if (!rect) return false;
    if (const auto* scroll = object.GetComponent<ScrollRect>()) {
        const RectTransform* view = scroll->viewport.Get();
        if (!view || view == rect) return true;
    }
    if (const GameObject* parent = object.parent()) {
        if (const auto* scroll = parent->GetComponent<ScrollRect>()) return scroll->viewport.Get() == rect;
    }
    return false;
}

std::optional<Rect> Narrow(const std::optional<Rect>& clip, const Rect& by) { return clip ? Intersect(*clip, by) : by; }

void Walk(GameObject& object, const Rect& parentRect, const std::optional<Rect>& clip,
          const std::function<bool(const UiVisit&)>& visit) {
    if (!object.activeInHierarchy()) return;
    // A nested canvas that is switched off hides (and stops) its part of the tree.
    if (const auto* canvas = object.GetComponent<Canvas>(); canvas && !canvas->isRootCanvas() && !canvas->enabled())
        return;
    const auto* rectTransform = object.GetComponent<RectTransform>();
    const Rect rect = rectTransform ? rectTransform->CanvasRect() : parentRect;
    if (!visit(UiVisit{&object, rect, clip})) return;
    const std::optional<Rect> childClip = ClipsChildren(object) ? Narrow(clip, rect) : clip;
    for (GameObject* child : object.children()) Walk(*child, rect, childClip, visit);
}

bool Inside(const std::optional<Rect>& clip, glm::vec2 point) { return !clip || clip->Contains(point.x, point.y); }

}  // namespace

std::pair<glm::vec2, glm::vec2> Bounds(const Quad& quad) {
    glm::vec2 low = quad[0];
    glm::vec2 high = quad[0];
    for (const glm::vec2& corner : quad) {
        low = glm::min(low, corner);
        high = glm::max(high, corner);
    }
    return {low, high};
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin());
    const float y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax());
    const float y1 = std::min(a.yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::optional<CanvasMapping> CanvasMapping::For(const Canvas& rootCanvas, glm::vec2 windowSize) {
    CanvasMapping mapping;
    mapping.windowHeight = windowSize.y;
    if (rootCanvas.renderMode != RenderMode::WorldSpace) {
        mapping.scale = rootCanvas.scaleFactor();
        if (!(mapping.scale > 0)) mapping.scale = 1;
        return mapping;
    }
    const Camera* camera = rootCanvas.worldCamera.Get();
    if (!camera || !camera->isActiveAndEnabled()) camera = Camera::main();
    if (!camera) return std::nullopt;
    mapping.world = true;
    mapping.camera = camera;
    if (const auto* rect = rootCanvas.gameObject()->GetComponent<RectTransform>()) {
        const Rect placed = rect->CanvasRect();
        mapping.pivotPoint = {placed.x + rect->pivot.x * placed.width, placed.y + rect->pivot.y * placed.height};
    }
    mapping.canvasToWorld = rootCanvas.transform()->localToWorldMatrix();
    mapping.worldToCanvas = glm::inverse(mapping.canvasToWorld);
    return mapping;
}

glm::vec2 CanvasMapping::ToWindow(glm::vec2 p) const {
    if (!world) return {p.x * scale, windowHeight - p.y * scale};
    const glm::vec3 worldPoint = glm::vec3(canvasToWorld * glm::vec4(p - pivotPoint, 0.0f, 1.0f));
    const glm::vec3 screen = camera->WorldToScreenPoint(worldPoint);
    return {screen.x, windowHeight - screen.y};
}

bool CanvasMapping::Visible(glm::vec2 p) const {
    if (!world) return true;
    const glm::vec3 worldPoint = glm::vec3(canvasToWorld * glm::vec4(p - pivotPoint, 0.0f, 1.0f));
    return camera->WorldToScreenPoint(worldPoint).z > camera->nearClipPlane;
}

Quad CanvasMapping::ToWindowQuad(const Rect& r) const {
    return {ToWindow({r.xMin(), r.yMin()}), ToWindow({r.xMax(), r.yMin()}), ToWindow({r.xMax(), r.yMax()}),
            ToWindow({r.xMin(), r.yMax()})};
}

std::optional<glm::vec2> CanvasMapping::ToCanvas(glm::vec2 w) const {
    if (!world) return glm::vec2{w.x / scale, (windowHeight - w.y) / scale};
    const Ray ray = camera->ScreenPointToRay({w.x, windowHeight - w.y, 0.0f});
    const glm::vec3 origin = glm::vec3(worldToCanvas * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 direction = glm::vec3(worldToCanvas * glm::vec4(ray.direction, 0.0f));
    if (std::abs(direction.z) < 1e-9f) return std::nullopt;
    const float t = -origin.z / direction.z;
    if (t <= 0) return std::nullopt;
    const glm::vec3 hit = origin + t * direction;
    return glm::vec2(hit.x, hit.y) + pivotPoint;
}

float CanvasMapping::PixelsPerUnit(glm::vec2 p) const {
    if (!world) return scale;
    const glm::vec2 a = ToWindow(p);
    const glm::vec2 b = ToWindow(p + glm::vec2(0.0f, 1.0f));
    return glm::length(b - a);
}

void WalkCanvas(Canvas& rootCanvas, const std::function<bool(const UiVisit&)>& visit) {
    Walk(*rootCanvas.gameObject(), Rect{}, std::nullopt, visit);
}

std::optional<UiVisit> Locate(const GameObject& object) {
    if (!object.activeInHierarchy()) return std::nullopt;
    const auto* canvas = object.GetComponentInParent<Canvas>();
    if (!canvas) return std::nullopt;
    // The nearest RectTransform on the object or above it gives the rectangle.
    const GameObject* holder = &object;
    while (holder && !holder->GetComponent<RectTransform>()) holder = holder->parent();
    if (!holder) return std::nullopt;
    UiVisit result{const_cast<GameObject*>(&object), holder->GetComponent<RectTransform>()->CanvasRect(), {}};
    for (const GameObject* above = object.parent(); above; above = above->parent()) {
        if (ClipsChildren(*above)) {
            if (const auto* rect = above->GetComponent<RectTransform>())
                result.clip = Narrow(result.clip, rect->CanvasRect());
        }
    }
    return result;
}

std::optional<UiHit> HitTest(glm::vec2 windowPoint, glm::vec2 windowSize) {
    const std::vector<Canvas*> canvases = Canvas::ActiveRootCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        const auto mapping = CanvasMapping::For(*canvas, windowSize);
        if (!mapping) continue;
        const auto point = mapping->ToCanvas(windowPoint);
        if (!point) continue;
        GameObject* top = nullptr;
        WalkCanvas(*canvas, [&](const UiVisit& visit) {
            if (!visit.rect.Contains(point->x, point->y) || !Inside(visit.clip, *point)) return true;
            bool catches = false;
            for (const auto* graphic : visit.object->GetComponents<Graphic>())
                catches = catches || (graphic->raycastTarget && graphic->isActiveAndEnabled());
            if (!catches) {
                // A control without a graphic of its own still takes the pointer on its rectangle.
                const auto* control = visit.object->GetComponent<Selectable>();
                catches = control && control->isActiveAndEnabled();
            }
            if (catches && visit.object->GetComponent<RectTransform>()) top = visit.object;
            return true;
        });
        if (!top) continue;
        UiHit hit;
        hit.object = top;
        hit.canvas = canvas;
        hit.canvasPoint = *point;
        for (GameObject* object = top; object; object = object->parent()) {
            if (!hit.control) {
                if (auto* control = object->GetComponent<Selectable>(); control && control->isActiveAndEnabled())
                    hit.control = control;
            }
            if (!hit.scroll) {
                if (auto* scroll = object->GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled())
                    hit.scroll = scroll;
            }
            if (object == canvas->gameObject()) break;
        }
        return hit;
    }
    return std::nullopt;
}

std::vector<Rect> DropdownListRects(const Dropdown& dropdown) {
    std::vector<Rect> rows;
    const auto located = Locate(*dropdown.gameObject());
    if (!located) return rows;
    const Rect anchor = located->rect;
    const int count = static_cast<int>(dropdown.options().size());
    const float height = anchor.height > 0 ? anchor.height : 40.0f;
    const auto* canvas = dropdown.gameObject()->GetComponentInParent<Canvas>();
    const float canvasHeight = canvas ? canvas->rootCanvas()->CanvasSize().y : 0.0f;
    const bool roomBelow = anchor.y - count * height >= 0;
    const bool roomAbove = anchor.yMax() + count * height <= canvasHeight;
    const bool above = !roomBelow && roomAbove;
    for (int i = 0; i < count; ++i) {
        const float y = above ? anchor.yMax() + (count - 1 - i) * height : anchor.y - (i + 1) * height;
        rows.push_back(Rect{anchor.x, y, anchor.width, height});
    }
    return rows;
}

}  // namespace Tessel::Engine::Desktop
