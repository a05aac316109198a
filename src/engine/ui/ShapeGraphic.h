// ShapeGraphic: a small vector drawing inside its object's RectTransform — polylines, dots and short
// labels — for pictures a screen shows that are neither a texture nor text (the desk replay's walk
// seen from above). Shapes are placed in the rectangle's own coordinates: (0, 0) its lower-left and
// (1, 1) its upper-right corner, as anchors are; widths, radii and label sizes are canvas units. The
// graphic's colour fills the rectangle behind the shapes (transparent: nothing). The component only
// holds the shapes; the backend draws them (desktop/ui/ShapePainter.h), a headless run keeps them.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace Tessel::Engine {

class ShapeGraphic : public Graphic {
public:
    struct Polyline {
        std::vector<glm::vec2> points;
        Color colour = Color::Black();
        float width = 1.0f;
    };
    struct Dot {
        glm::vec2 at{0.0f};
        float radius = 3.0f;
        Color fill = Color::Black();
        Color outline = Color::Clear();  // a ring around it, one unit wide
    };
    struct Label {
        glm::vec2 at{0.0f};  // the centre of the text
        std::string text;
        Color colour = Color::Black();
        float size = 12.0f;
    };

    ShapeGraphic() { color = Color::Clear(); }

    std::vector<Polyline> lines;  // drawn first
    std::vector<Dot> dots;        // over the lines, in order
    std::vector<Label> labels;    // on top

    void Clear() {
        lines.clear();
        dots.clear();
        labels.clear();
    }
};

}  // namespace Tessel::Engine
