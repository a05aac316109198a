// Mesh: a triangle mesh in its object's frame (the scene's left-handed coordinates, +y up, metres),
// with a colour per vertex — what a MeshRenderer draws (the map's mesh tiles are ones). A plain
// value; shared as std::shared_ptr<const Mesh>. Thread-safe once built.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace Tessel::Engine {

struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colors;         // empty, or one per position (0..1)
    std::vector<std::uint32_t> triangles;  // three position indices per triangle, clockwise seen from the front
};

}  // namespace Tessel::Engine
