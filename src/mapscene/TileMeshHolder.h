// TileMeshHolder: one map mesh tile placed in the scene — a component on an object under its block's
// root, so the tile lies in the block's frame. It holds the tile's mesh and the material it is drawn
// with (the drawing backend reads both; the holder does not know how it is drawn).
//
// Ownership: the mesh is shared and immutable; the material is shared with whoever gave it (the
// playback toolbar keeps one copy per tile). Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "mapscene/TileMesh.h"

#include <memory>
#include <string>

namespace Tessel::Engine {
class Material;
}

namespace Tessel::MapScene {

class TileMeshHolder : public Engine::Component {
public:
    std::shared_ptr<const TileMesh> Mesh;
    std::string TileUrl;  // where the tile came from

    void SetMaterial(std::shared_ptr<Engine::Material> value) { tileMaterial = std::move(value); }
    const std::shared_ptr<Engine::Material>& material() const { return tileMaterial; }

private:
    std::shared_ptr<Engine::Material> tileMaterial;
};

}  // namespace Tessel::MapScene
