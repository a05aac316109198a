// TileMesh: the triangle mesh of one map tile in its block's frame (the scene's left-handed
// coordinates, +y up, metres), with a colour per vertex. Tiles travel as glTF 2.0 binary files
// (".glb", see TileMeshGlb.h). A plain value; shared as std::shared_ptr<const TileMesh>.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace Tessel::MapScene {

struct TileMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colors;         // empty, or one per position (0..1)
    std::vector<std::uint32_t> triangles;  // three position indices per triangle, clockwise seen from the front
};

}  // namespace Tessel::MapScene
