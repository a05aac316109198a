#include "ar/synth/SyntheticRoomMesh.h"

#include <cmath>

namespace Tessel::AR::Synth {
namespace {

// Adds a grid of cells over the rectangle origin + u * [0, 1] + v * [0, 1], facing along `inward`.
void AddSurface(MapScene::TileMesh& mesh, const SyntheticRoom& room, glm::vec3 origin, glm::vec3 u, glm::vec3 v,
                glm::vec3 inward) {
    const int cellsU = std::max(1, static_cast<int>(std::round(glm::length(u))));
    const int cellsV = std::max(1, static_cast<int>(std::round(glm::length(v))));
    // Front faces are clockwise seen from the front: the cross product of their first two edges points
    // at the viewer. Keep the corner order when that is inwards, else turn it.
    const bool keepOrder = glm::dot(glm::cross(u, v), inward) > 0;
    for (int i = 0; i < cellsU; ++i) {
        for (int j = 0; j < cellsV; ++j) {
            const glm::vec3 a = origin + u * (static_cast<float>(i) / cellsU) + v * (static_cast<float>(j) / cellsV);
            const glm::vec3 du = u / static_cast<float>(cellsU), dv = v / static_cast<float>(cellsV);
            const glm::vec3 centre = a + 0.5f * (du + dv);
            const glm::u8vec3 shade = room.Shade(centre + inward * 0.5f, -inward);
            const glm::vec4 colour(shade.r / 255.0f, shade.g / 255.0f, shade.b / 255.0f, 1.0f);
            const auto first = static_cast<std::uint32_t>(mesh.positions.size());
            for (const glm::vec3& corner : {a, a + du, a + du + dv, a + dv}) {
                mesh.positions.push_back(corner);
                mesh.colors.push_back(colour);
            }
            const std::uint32_t quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            for (int k = 0; k < 6; k += 3) {
                mesh.triangles.push_back(quad[k]);
                mesh.triangles.push_back(keepOrder ? quad[k + 1] : quad[k + 2]);
                mesh.triangles.push_back(keepOrder ? quad[k + 2] : quad[k + 1]);
            }
        }
    }
}

}  // namespace

MapScene::TileMesh BuildRoomMesh(const SyntheticRoom& room) {
    const float w = room.halfWidth, d = room.halfDepth, h = room.height;
    MapScene::TileMesh mesh;
    AddSurface(mesh, room, {-w, 0, -d}, {2 * w, 0, 0}, {0, 0, 2 * d}, {0, 1, 0});   // floor
    AddSurface(mesh, room, {-w, h, -d}, {2 * w, 0, 0}, {0, 0, 2 * d}, {0, -1, 0});  // ceiling
    AddSurface(mesh, room, {-w, 0, d}, {2 * w, 0, 0}, {0, h, 0}, {0, 0, -1});       // far wall (+z)
    AddSurface(mesh, room, {-w, 0, -d}, {2 * w, 0, 0}, {0, h, 0}, {0, 0, 1});       // near wall (-z)
    AddSurface(mesh, room, {w, 0, -d}, {0, 0, 2 * d}, {0, h, 0}, {-1, 0, 0});       // right wall (+x)
    AddSurface(mesh, room, {-w, 0, -d}, {0, 0, 2 * d}, {0, h, 0}, {1, 0, 0});       // left wall (-x)
    return mesh;
}

}  // namespace Tessel::AR::Synth
