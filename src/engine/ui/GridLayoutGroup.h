// GridLayoutGroup: places the active children of its object in a grid of equal cells, row by row
// from the upper-left corner, inside the padding. The number of columns is fixed, or the number of
// rows, or (flexible) as many columns as fit the width. The layout is applied in LateUpdate each
// frame and on demand by SetLayout(); each child's RectTransform gets the cell's size and position
// (anchored at the upper-left corner of the group).
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

#include <glm/vec2.hpp>

namespace Tessel::Engine {

struct RectOffset {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup : public Component {
public:
    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f, 0.0f};
    RectOffset padding;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    // The number of columns for `childCount` children in the group's current width.
    int ColumnCount(int childCount) const;
    void SetLayout();

protected:
    void LateUpdate() override { SetLayout(); }
};

}  // namespace Tessel::Engine
