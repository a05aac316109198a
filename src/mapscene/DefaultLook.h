// DefaultLook: the look a placed annotation or route gets when its maker gave it none, so that what is
// placed is always seen: an orange wireframe box for a box node, a cyan ball 12 cm across for a point,
// a green ribbon (with chevrons when directed) for a route. They are ordinary Renderers — the drawing
// backend draws them as it draws any other, and knows nothing of annotations.
// Thread affinity: main thread.
#pragma once

#include "engine/render/Color.h"

namespace Tessel::Engine {
class GameObject;
}

namespace Tessel::MapScene {

enum class GeometryType;

namespace DefaultLook {

inline constexpr Engine::Color Box{1.0f, 0.60f, 0.15f, 1};
inline constexpr Engine::Color Point{0.15f, 0.85f, 1.0f, 1};
inline constexpr Engine::Color Route{0.25f, 0.95f, 0.35f, 1};
inline constexpr float PointDiameter = 0.12f;  // metres

// Whether the object or its first child already carries a Renderer (its maker gave it a look).
bool HasLook(const Engine::GameObject& object);
// Gives a node of this geometry its default look unless it has one.
void GiveNode(Engine::GameObject& object, GeometryType geometry);
// Gives a route its default look unless it has one.
void GiveRoute(Engine::GameObject& object, bool directed);

}  // namespace DefaultLook
}  // namespace Tessel::MapScene
