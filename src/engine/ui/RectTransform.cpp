#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <optional>

namespace Tessel::Engine {

namespace {

// The rectangle a root canvas provides, in canvas units; nullopt when `object` is not one.
std::optional<Rect> RootCanvasRect(const GameObject* object) {
    const auto* canvas = object->GetComponent<Canvas>();
    // World-space and nested canvases are placed by their own RectTransform fields like other
    // elements.
    if (!canvas || canvas->renderMode == RenderMode::WorldSpace || !canvas->isRootCanvas()) return std::nullopt;
    const glm::vec2 size = canvas->CanvasSize();
    return Rect{0, 0, size.x, size.y};
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
    const GameObject* parent = gameObject()->parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentCanvasRect() const {
    if (const RectTransform* parent = parentRect()) return parent->CanvasRect();
    // A canvas object without a RectTransform of its own still spans the screen.
    const GameObject* parentObject = gameObject()->parent();
    return parentObject ? RootCanvasRect(parentObject).value_or(Rect{}) : Rect{};
}

Rect RectTransform::CanvasRect() const {
    // A root screen canvas takes the screen's size, whatever its own anchors and sizeDelta say.
    if (const auto root = RootCanvasRect(gameObject())) return *root;
    const Rect outer = ParentCanvasRect();
    const glm::vec2 outerMin{outer.x, outer.y};
    const glm::vec2 outerSize{outer.width, outer.height};
    const glm::vec2 anchorLow = outerMin + anchorMin * outerSize;
    const glm::vec2 anchorHigh = outerMin + anchorMax * outerSize;
    // Coinciding anchors make sizeDelta the size itself. Anchors 0 and 1 in a parent 800 wide with
    // a sizeDelta of -20 give 780.
    const glm::vec2 size = anchorHigh - anchorLow + sizeDelta;
    // The pivot also picks the reference point between the anchors. In an 800 by 600 parent at the
    // origin, centred anchors and pivot with anchoredPosition (10, 0) put the pivot at (410, 300),
    // so a 100 by 100 element starts at (360, 250).
    const glm::vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    const glm::vec2 low = pivotPoint - pivot * size;
    return Rect{low.x, low.y, size.x, size.y};
}

Rect RectTransform::rect() const {
    const Rect placed = CanvasRect();
    return Rect{-pivot.x * placed.width, -pivot.y * placed.height, placed.width, placed.height};
}

Rect RectTransform::ScreenRect() const {
    const auto* canvas = gameObject()->GetComponentInParent<Canvas>(true);
    // The factor comes from the root canvas, because CanvasRect is measured in that canvas's
    // units.
    const float scale = canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f;
    const Rect placed = CanvasRect();
    return Rect{placed.x * scale, placed.y * scale, placed.width * scale, placed.height * scale};
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot); }

void RectTransform::SetOffsetMin(glm::vec2 value) {
    const glm::vec2 change = value - offsetMin();
    sizeDelta -= change;
    // Moves the pivot so that the upper-right corner stays put: with size 100, pivot 0.5 and
    // position 0, raising offsetMin from -50 to -40 gives size 90 and position 5, and offsetMax is
    // still 50.
    anchoredPosition += change * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 value) {
    const glm::vec2 change = value - offsetMax();
    sizeDelta += change;
    // The mirror case: shifting by the pivot's share of the growth holds the lower-left corner.
    anchoredPosition += change * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    if (axis != 0 && axis != 1) return;
    const Rect outer = ParentCanvasRect();
    const float span = (anchorMax[axis] - anchorMin[axis]) * (axis == 0 ? outer.width : outer.height);
    // The anchors' span already counts towards the size: anchors 0.25 and 0.75 in a parent 800
    // wide span 400, so a size of 300 needs a sizeDelta of -100.
    sizeDelta[axis] = size - span;
}

void RectTransform::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    // With anchors on the parent's corners, zero position and zero sizeDelta make the rectangles
    // coincide for whatever pivot is set, so the pivot is left alone.
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

}  // namespace Tessel::Engine
