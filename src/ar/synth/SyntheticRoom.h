// SyntheticRoom: a simple textured room rendered on the CPU by casting one ray per pixel — the
// ground truth that synthetic frame streams are made of. The room is a box in map coordinates
// (left-handed, +y up): floor at y = 0, ceiling at `height`, walls at x = ±halfWidth and
// z = ±halfDepth. The floor is a two-tone checker of 0.5 m squares, the walls carry a grid of
// coloured panels of 1 m, and every surface has fine value noise, so there is texture to track at
// every distance. AprilTag markers (ar/synth/SyntheticTags.h) may hang on the walls; pixels that
// see a tag are sampled 4 x 4 times, so its edges fall where a real camera would put them. A lamp
// under the ceiling lights the room, scaled by `brightness`. Rendering the same pose twice gives
// the same pixels.
//
// Thread-safe: Render may be called from several threads at once; it splits its rows over `threads`.
#pragma once

#include "ar/frames/CameraParameters.h"
#include "ar/frames/Pose.h"
#include "ar/synth/SyntheticTags.h"

#include <cstdint>
#include <vector>

namespace Tessel::AR::Synth {

class SyntheticRoom {
public:
    float halfWidth = 4.0f;
    float halfDepth = 5.0f;
    float height = 3.0f;
    float brightness = 1.0f;  // 1: a well-lit room; lower is dimmer

    // Colour seen along a ray (origin inside the room, direction of any length), 0..255 per channel.
    glm::u8vec3 Shade(const glm::vec3& origin, const glm::vec3& direction) const;
    // The same in linear 0..1 per channel; `onTag` (when given) tells whether the ray ends on a tag.
    glm::vec3 ShadeLinear(const glm::vec3& origin, const glm::vec3& direction, bool* onTag = nullptr) const;
    // Renders camera.size pixels (RGB, rows top to bottom) for a camera at `cameraInMap` looking along
    // +z of its rotation. A point at camera coordinates (X, Y, Z) (+y up) is seen at pixel column
    // cx + fx * X / Z and row cy - fy * Y / Z, pixel centres at whole numbers (the usual pinhole
    // convention of computer-vision libraries). threads <= 0: one per processor.
    std::vector<std::uint8_t> Render(const Pose& cameraInMap, const CameraParametersData& camera,
                                     int threads = 0) const;

    // The tags on the walls, facing inwards. Throws std::out_of_range for an id outside the family.
    void SetTags(std::vector<SyntheticTag> wallTags);
    const std::vector<SyntheticTag>& Tags() const { return tags; }

private:
    std::vector<SyntheticTag> tags;
    std::vector<TagCellGrid> tagCells;  // per tag
};

}  // namespace Tessel::AR::Synth
