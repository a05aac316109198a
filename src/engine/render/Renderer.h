// Renderer: what a scene object looks like in the 3D view — one of a few built-in meshes drawn with a
// shared material ("_Color" tints it). Objects made from the same template share the material, so
// changing its colour changes them all (the validation tool's annotation tint). The drawing backend
// draws it; headless nothing is drawn. Ownership: a component of its object; the material is shared.
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/render/Material.h"

#include <memory>

namespace Tessel::Engine {

enum class MeshKind {
    Cube,    // the unit cube about the object's origin
    Sphere,  // a sphere of diameter 1
    Line,    // from the origin along +z, one unit long (scaled by the object)
    Arrow,   // a Line with marks pointing from the origin towards +z (a directed route)
    Axis,    // three unit lines along +x (red), +y (green), +z (blue)
};

class Renderer : public Component {
public:
    MeshKind mesh = MeshKind::Cube;
    std::shared_ptr<Material> sharedMaterial;
    // Drawn as edges only (a wireframe) instead of filled faces.
    bool wireframe = false;
};

}  // namespace Tessel::Engine
