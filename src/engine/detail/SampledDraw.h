// The CPU draw behind Graphics: fills a render target with bilinear samples of a picture, each
// destination pixel centre's texture coordinate mapped as Graphics.h describes. The colours are
// exactly those of the plain per-pixel formula, since every coordinate goes through the same float
// operations in the same order; what does not change from pixel to pixel is only done once: the
// material's properties per draw, and a coordinate that depends on one destination axis alone (no
// matrix, or one without a shear: a scale, a flip or a quarter turn) per row or column. Where every
// sample then lies within 1/2048 pixel of a source pixel centre on both axes (the display rotations
// of a camera picture), the mix is within 1/1000 of that pixel's value and rounds to its 8 bits, so
// the pixels are copied instead.
//
// Private to the engine. Thread affinity: none of its own (the caller's target and picture).
#pragma once

#include "engine/render/Color.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>

namespace Tessel::Engine {
class RenderTexture;
class Texture2D;
}  // namespace Tessel::Engine

namespace Tessel::Engine::Detail {

// Pixels to sample, bottom row first, 1 (grey), 3 (RGB) or 4 (RGBA) bytes each.
struct PixelSource {
    const std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;

    static PixelSource Of(const Texture2D& texture);
    static PixelSource Of(const RenderTexture& target);
    bool empty() const { return width <= 0 || height <= 0 || bytes == nullptr; }
};

// What a draw does with each destination pixel centre's texture coordinate and sample; each step
// only when set.
struct SampleMapping {
    std::optional<glm::mat4> transform;    // uv' = M * (u, v, 0, 1)
    std::optional<glm::vec4> scaleOffset;  // then uv' = uv * (x, y) + (z, w)
    std::optional<Color> tint;             // multiplies the sample
    bool flipVertically = false;           // v runs from the top
};

// Fills every pixel of `destination` with the tinted sample of `source` (transparent black when
// the source is empty).
void DrawSamples(const PixelSource& source, RenderTexture& destination, const SampleMapping& mapping);

// Bilinear sample at (u, v), edges clamped; transparent black for an empty source.
Color SampleBilinear(const PixelSource& source, glm::vec2 uv);

}  // namespace Tessel::Engine::Detail
