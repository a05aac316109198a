#include "engine/ui/GridLayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Engine {

int GridLayoutGroup::ColumnCount(int childCount) const {
    const int count = std::max(1, constraintCount);
    switch (constraint) {
    case GridConstraint::FixedColumnCount: return count;
    // Division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    case GridConstraint::FixedRowCount: return std::max(1, (childCount + count - 1) / count);
    case GridConstraint::Flexible: {
        const auto* own = gameObject()->GetComponent<RectTransform>();
        const float width = own ? own->rect().width - padding.left - padding.right : cellSize.x;
        const float step = cellSize.x + spacing.x;
        // A step of zero or less cannot divide the width, so all children go in one row.
        if (step <= 0) return std::max(1, childCount);
        // The last column needs no spacing after it, hence the added spacing: width 320, cells of
        // 100 and spacing 10 give 330 / 110 = 3. The small tolerance keeps rounding error from
        // losing a column that fits exactly.
        return std::max(1, static_cast<int>(std::floor((width + spacing.x + 0.001f) / step)));
    }
    }
    return 1;
}

void GridLayoutGroup::SetLayout() {
    std::vector<RectTransform*> cells;
    for (GameObject* child : gameObject()->children()) {
        if (!child->activeSelf()) continue;
        if (auto* rect = child->GetComponent<RectTransform>()) cells.push_back(rect);
    }
    const int columns = ColumnCount(static_cast<int>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        RectTransform* cell = cells[i];
        cell->anchorMin = {0, 1};
        cell->anchorMax = {0, 1};
        cell->sizeDelta = cellSize;
        // Position of the pivot measured from the group's upper-left corner, y pointing up.
        const float left = padding.left + static_cast<float>(column) * (cellSize.x + spacing.x);
        const float top = padding.top + static_cast<float>(row) * (cellSize.y + spacing.y);
        // With no padding, cells of 100, spacing 10 and a centred pivot, column 1 of row 1 has
        // left and top 110, so its pivot lands at (160, -160).
        cell->anchoredPosition = {left + cell->pivot.x * cellSize.x, -top - (1.0f - cell->pivot.y) * cellSize.y};
    }
}

}  // namespace Tessel::Engine
