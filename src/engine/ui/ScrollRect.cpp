#include "engine/ui/ScrollRect.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Tessel::Engine {

RectTransform* ScrollRect::ViewRect() const {
    if (auto* view = viewport.Get()) return view;
    return gameObject()->GetComponent<RectTransform>();
}

// The normalized position is derived from where the content sits in the viewport whenever the
// content overflows, so it stays true after layout changes; otherwise the stored value is kept.
glm::vec2 ScrollRect::normalizedPosition() const {
    const auto* body = content.Get();
    const auto* view = ViewRect();
    glm::vec2 result = position;
    if (!body || !view) return result;
    const Rect inner = body->CanvasRect();
    const Rect outer = view->CanvasRect();
    const float hiddenX = inner.width - outer.width;
    const float hiddenY = inner.height - outer.height;
    // With content 500 wide at x -150 and a view 200 wide at x 0, 300 units are hidden and the
    // result is 150 / 300 = 0.5.
    if (hiddenX > 0) result.x = std::clamp((outer.x - inner.x) / hiddenX, 0.0f, 1.0f);
    if (hiddenY > 0) result.y = std::clamp((outer.y - inner.y) / hiddenY, 0.0f, 1.0f);
    return result;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 value) {
    value = glm::clamp(value, glm::vec2(0.0f), glm::vec2(1.0f));
    // A locked axis takes its present value, so a caller's value for it has no effect.
    if (!horizontal) value.x = normalizedPosition().x;
    if (!vertical) value.y = normalizedPosition().y;
    // Must be read before position is overwritten, because on an axis without overflow the getter
    // returns that field.
    const glm::vec2 before = normalizedPosition();
    position = value;
    auto* body = content.Get();
    const auto* view = ViewRect();
    if (body && view) {
        const Rect inner = body->CanvasRect();
        const Rect outer = view->CanvasRect();
        const float hiddenX = inner.width - outer.width;
        const float hiddenY = inner.height - outer.height;
        // Moves the content so that the wanted fraction of its hidden part lies below/left of the view.
        if (hiddenX > 0) body->anchoredPosition.x += (outer.x - value.x * hiddenX) - inner.x;
        // With 300 units hidden, the view at y 0 and the content at y -150, value 1 wants the
        // content at -300, so it shifts by -150.
        if (hiddenY > 0) body->anchoredPosition.y += (outer.y - value.y * hiddenY) - inner.y;
    }
    const glm::vec2 after = normalizedPosition();
    if (after != before) onValueChanged.Raise(after);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition({value, normalizedPosition().y});
}

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedPosition({normalizedPosition().x, value}); }

void ScrollRect::Scroll(glm::vec2 delta) {
    const auto* body = content.Get();
    const auto* view = ViewRect();
    if (!body || !view) return;
    const Rect inner = body->CanvasRect();
    const Rect outer = view->CanvasRect();
    glm::vec2 next = normalizedPosition();
    // Dividing by the hidden length turns canvas units into a fraction: 30 units over 300 hidden
    // is a step of 0.1. An axis without overflow is skipped, which also avoids dividing by zero.
    if (inner.width > outer.width) next.x -= delta.x / (inner.width - outer.width);
    if (inner.height > outer.height) next.y += delta.y / (inner.height - outer.height);
    SetNormalizedPosition(next);
}

}  // namespace Tessel::Engine
