// RectTransform: the layout rectangle of a UI object, kept beside the object's Transform. The
// rectangle is placed inside the parent's rectangle by anchors (fractions of the parent's size),
// a pivot (fraction of its own size), the anchored position (pivot offset from the anchor reference
// point) and the size delta (own size minus the anchors' span), with the usual UI layout rules.
// Rectangles are computed on demand from the chain of parents up to the canvas, so they are always
// current; rotation and scale of the Transforms are not part of the layout.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/render/Rect.h"

#include <glm/vec2.hpp>

namespace Tessel::Engine {

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // The rectangle in its own space: origin at the pivot (x = -pivot.x * width, ...).
    Rect rect() const;
    // The rectangle in canvas units, lower-left origin of the canvas (an overlay canvas is as large
    // as the screen divided by its scale factor). Without a canvas above, the parent chain ends at a
    // rectangle of size zero at the origin.
    Rect CanvasRect() const;
    // The rectangle in screen pixels (canvas rectangle times the canvas scale factor).
    Rect ScreenRect() const;

    // Edge offsets from the anchors: lower-left and upper-right corner.
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void SetOffsetMin(glm::vec2 value);
    void SetOffsetMax(glm::vec2 value);

    // Sets the size along one axis (0 = horizontal, 1 = vertical) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Stretches to fill the parent.
    void StretchToParent();

    // The RectTransform of the parent object, or nullptr.
    RectTransform* parentRect() const;

private:
    Rect ParentCanvasRect() const;
};

}  // namespace Tessel::Engine
