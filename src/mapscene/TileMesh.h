// TileMesh: the triangle mesh of one map tile in its block's frame (the scene's left-handed
// coordinates, +y up, metres), with a colour per vertex: an engine Mesh. Tiles travel as glTF 2.0
// binary files (".glb", see TileMeshGlb.h). A plain value; shared as std::shared_ptr<const TileMesh>.
#pragma once

#include "engine/render/Mesh.h"

namespace Tessel::MapScene {

using TileMesh = Engine::Mesh;

}  // namespace Tessel::MapScene
