// Canvas: the root of a UI tree. A screen-overlay canvas covers the screen and is drawn over the 3D
// view; a world-space canvas is a panel placed in the scene by its Transform (glasses UI); a
// screen-camera canvas is drawn in front of its camera. Canvases are drawn in ascending sortingOrder.
// The scale factor comes from a CanvasScaler on the same object when there is one. A canvas under
// another canvas is nested and takes its mode and scale from the root canvas.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <glm/vec2.hpp>

#include <vector>

namespace Tessel::Engine {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

const char* ToString(RenderMode mode);

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    Ref<Camera> worldCamera;  // for ScreenSpaceCamera and for pointer events of WorldSpace
    float planeDistance = 100;

    // True when no canvas sits above this one.
    bool isRootCanvas() const;
    // The topmost canvas of this tree (this one when it is a root).
    Canvas* rootCanvas() const;
    // Canvas units per screen pixel inverse: pixels = units * scaleFactor. 1 without a scaler.
    float scaleFactor() const;
    // For a screen canvas: the screen size in canvas units. For world space: its RectTransform size.
    glm::vec2 CanvasSize() const;

    // Enabled root canvases on active objects, in drawing order (sortingOrder, then creation).
    static std::vector<Canvas*> ActiveRootCanvases();
};

}  // namespace Tessel::Engine
