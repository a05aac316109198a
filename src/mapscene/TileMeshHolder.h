// TileMeshHolder: one map mesh tile placed in the scene — a MeshRenderer on an object under its block's
// root, so the tile lies in the block's frame, with the address the tile came from. The drawing
// backend draws it as any MeshRenderer; the holder does not know how it is drawn.
//
// Ownership: the mesh is shared and immutable; the material is shared with whoever gave it (the
// playback toolbar keeps one copy per tile). Thread affinity: main thread.
#pragma once

#include "engine/render/MeshRenderer.h"
#include "mapscene/TileMesh.h"

#include <string>

namespace Tessel::MapScene {

class TileMeshHolder : public Engine::MeshRenderer {
public:
    std::string TileUrl;  // where the tile came from
};

}  // namespace Tessel::MapScene
