// UiGeometry: where the engine's UI lies in the desktop window. Shared by the painter (what to draw
// where) and the pointer input (what is under the pointer), so that a control is pressed exactly
// where it is drawn.
//
// Window coordinates are pixels of the window's drawable with the origin at the upper-left corner,
// y down (as SDL and ImGui have them); the engine's screen coordinates have y up, canvas units too.
//
//   CanvasMapping   canvas units of one root canvas <-> window pixels. A screen canvas (overlay or
//                   camera) is the screen scaled by the canvas scale factor; a world-space canvas is
//                   a plane in the scene seen through its event camera (or the main camera).
//   WalkCanvas      every active object under a root canvas, depth-first in drawing order, with its
//                   rectangle in canvas units and the clip rectangle of enclosing scroll views.
//   HitTest         the topmost UI object under a window point and the control it belongs to.
//   DropdownListRects  the rectangles of an open dropdown's option list.
//
// Thread affinity: main thread only (reads the scene).
#pragma once

#include "engine/render/Rect.h"

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace Tessel::Engine {
class Camera;
class Canvas;
class Dropdown;
class GameObject;
class ScrollRect;
class Selectable;
}  // namespace Tessel::Engine

namespace Tessel::Engine::Desktop {

// Four corners in window pixels: lower-left, lower-right, upper-right, upper-left of the rectangle as
// the canvas sees it.
using Quad = std::array<glm::vec2, 4>;

// The smallest axis-aligned rectangle of window pixels holding the quad: (min, max).
std::pair<glm::vec2, glm::vec2> Bounds(const Quad& quad);

// The overlap of two rectangles (empty when they do not overlap: width or height 0).
Rect Intersect(const Rect& a, const Rect& b);

class CanvasMapping {
public:
    // The mapping of a root canvas in a window of this size; nullopt for a world-space canvas that no
    // camera sees.
    static std::optional<CanvasMapping> For(const Canvas& rootCanvas, glm::vec2 windowSize);

    // Canvas point to window pixels. For a world-space canvas the point may lie behind the camera;
    // Visible() tells.
    glm::vec2 ToWindow(glm::vec2 canvasPoint) const;
    bool Visible(glm::vec2 canvasPoint) const;
    Quad ToWindowQuad(const Rect& canvasRect) const;
    // Window point to canvas units; nullopt when the point's ray misses a world-space canvas.
    std::optional<glm::vec2> ToCanvas(glm::vec2 windowPoint) const;
    // Window pixels per canvas unit near a canvas point (constant for a screen canvas).
    float PixelsPerUnit(glm::vec2 canvasPoint) const;
    // True for screen canvases: rectangles stay axis-aligned rectangles.
    bool axisAligned() const { return !world; }

private:
    CanvasMapping() = default;

    bool world = false;
    float scale = 1;  // screen canvases: pixels per unit
    float windowHeight = 0;
    // World-space canvases: canvas units -> world -> window.
    glm::vec2 pivotPoint{0.0f};
    glm::mat4 canvasToWorld{1.0f};
    glm::mat4 worldToCanvas{1.0f};
    const Camera* camera = nullptr;
};

struct UiVisit {
    GameObject* object = nullptr;
    Rect rect;                 // canvas units, y up
    std::optional<Rect> clip;  // canvas units; none: not clipped
};

// Calls `visit` for every active object under `rootCanvas` (the canvas object included), parents
// before children, siblings in order; a disabled nested canvas and its subtree are left out.
// Returning false skips the object's children.
void WalkCanvas(Canvas& rootCanvas, const std::function<bool(const UiVisit&)>& visit);

struct UiHit {
    GameObject* object = nullptr;   // the topmost object hit (a raycast-target graphic or a control)
    Selectable* control = nullptr;  // the control on it or on its nearest ancestor, if any
    ScrollRect* scroll = nullptr;   // the nearest scroll view on it or above it, if any
    Canvas* canvas = nullptr;       // its root canvas
    glm::vec2 canvasPoint{0.0f};    // the window point in that canvas's units
};

// The topmost UI object under a window point, over all active root canvases (the last drawn wins).
std::optional<UiHit> HitTest(glm::vec2 windowPoint, glm::vec2 windowSize);

// The rectangle (canvas units) of an object under its root canvas, with the clip that applies to it;
// nullopt when the object has no canvas above it or is not active.
std::optional<UiVisit> Locate(const GameObject& object);

// Option rows of an open dropdown, in the canvas units of its root canvas: one row per option, as
// tall as the dropdown, below it (or above it when there is no room below).
std::vector<Rect> DropdownListRects(const Dropdown& dropdown);

}  // namespace Tessel::Engine::Desktop
