// SyntheticRoom: a simple textured room rendered on the CPU by casting one ray per pixel — the
// ground truth that synthetic frame streams are made of. The room is a box in map coordinates
// (left-handed, +y up): floor at y = 0, ceiling at `height`, walls at x = ±halfWidth and
// z = ±halfDepth. The floor is a two-tone checker of 0.5 m squares, the walls carry a grid of
// coloured panels of 1 m, and every surface has fine value noise, so there is texture to track at
// every distance. Rendering the same pose twice gives the same pixels.
//
// Thread-safe: Render may be called from several threads at once; it splits its rows over `threads`.
#pragma once

#include "ar/CameraParameters.h"
#include "ar/Pose.h"

#include <cstdint>
#include <vector>

namespace Tessel::AR::Synth {

class SyntheticRoom {
public:
    float halfWidth = 4.0f;
    float halfDepth = 5.0f;
    float height = 3.0f;

    // Colour seen along a ray (origin inside the room, direction of any length), 0..255 per channel.
    glm::u8vec3 Shade(const glm::vec3& origin, const glm::vec3& direction) const;
    // Renders camera.size pixels (RGB, rows top to bottom) for a camera at `cameraInMap` looking along
    // +z of its rotation. A point at camera coordinates (X, Y, Z) (+y up) is seen at pixel column
    // cx + fx * X / Z and row cy - fy * Y / Z, pixel centres at whole numbers (the usual pinhole
    // convention of computer-vision libraries). threads <= 0: one per processor.
    std::vector<std::uint8_t> Render(const Pose& cameraInMap, const CameraParametersData& camera, int threads = 0) const;
};

}  // namespace Tessel::AR::Synth
