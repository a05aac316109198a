// Rect: an axis-aligned rectangle in pixels or layout units (x, y is the lower-left corner, y up), as
// used by the screen's safe area and by RectTransform. A plain value type.
#pragma once

namespace Tessel::Engine {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(float px, float py) const { return px >= xMin() && px < xMax() && py >= yMin() && py < yMax(); }
    bool operator==(const Rect&) const = default;
};

}  // namespace Tessel::Engine
