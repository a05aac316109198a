// XRCanvasRaycastTarget: marks a canvas whose controls the glasses' pointer (a ray from the
// controller or the head) may hit — the glasses kit's canvas raycast target. On the desktop the mouse
// reaches world-space canvases through the EventSystem already, so the marker only records the wish;
// a glasses backend would cast its ray against the canvases that carry it.
// Ownership: a component of the canvas object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

namespace Tessel::Engine {

class XRCanvasRaycastTarget : public Component {};

}  // namespace Tessel::Engine
