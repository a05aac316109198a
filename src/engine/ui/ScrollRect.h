// ScrollRect: a scrolling view over a content rectangle larger than its viewport. The normalized
// position runs from (0, 0) at the lower-left end of the content to (1, 1) at the upper-right end
// (so vertical 1 is the top of a list) and is always clamped to that range; setting it moves the
// content and raises onValueChanged when it changed. Scroll() is the user's operation.
//
// Ownership: a component of its object; content and viewport are weak. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"

#include <glm/vec2.hpp>

namespace Tessel::Engine {

class RectTransform;

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // its own RectTransform when empty
    bool horizontal = true;
    bool vertical = true;
    Event<glm::vec2> onValueChanged;

    glm::vec2 normalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 value);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

    // Scrolls by a distance in canvas units (positive y moves towards the top of the content).
    void Scroll(glm::vec2 delta);

private:
    RectTransform* ViewRect() const;
    glm::vec2 position{0.0f, 1.0f};  // used while the content does not overflow
};

}  // namespace Tessel::Engine
