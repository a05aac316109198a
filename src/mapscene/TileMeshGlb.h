// Map mesh tiles as glTF 2.0 binary (".glb"): the tile format of this toolbox (the maker's own mesh
// package format is not ours to read). One mesh with one triangle primitive: POSITION (float vec3),
// optionally COLOR_0 (float vec4) and 32- or 16-bit indices; node transforms are applied. glTF is
// right-handed, the scene left-handed: z is negated both ways and the triangle winding turned, so a
// tile written and read back is the same mesh.
//
// ReadGlbTile rejects anything else (not glTF binary, no triangles, indices out of range, accessors
// outside their buffers, more than MaxTileVertices) with TileMeshError naming the fault.
// Pure functions; thread-safe.
#pragma once

#include "mapscene/TileMesh.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::MapScene {

class TileMeshError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t MaxTileVertices = 4u << 20;

TileMesh ReadGlbTile(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> WriteGlbTile(const TileMesh& mesh);

}  // namespace Tessel::MapScene
