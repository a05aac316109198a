// MeshRenderer: a Mesh drawn in its object's frame with a shared material (its "_Color" tints it, and
// its alpha makes it see-through). The drawing backend draws the mesh's nearest surface, whose depth
// then hides what lies behind it; headless nothing is drawn. Ownership: a component of its object;
// the mesh is shared and immutable, the material shared with whoever gave it. Thread affinity: main
// thread only.
#pragma once

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

#include <memory>

namespace Tessel::Engine {

class Material;

class MeshRenderer : public Component {
public:
    std::shared_ptr<const Engine::Mesh> Mesh;

    void SetMaterial(std::shared_ptr<Material> value) { meshMaterial = std::move(value); }
    const std::shared_ptr<Material>& material() const { return meshMaterial; }

private:
    std::shared_ptr<Material> meshMaterial;
};

}  // namespace Tessel::Engine
