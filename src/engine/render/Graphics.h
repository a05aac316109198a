// Graphics: blits on the CPU, so that a picture saved headless is the same as with a window. A blit
// fills every pixel of the destination by sampling the source at the pixel's texture coordinate
// (u, v in 0..1, v up), bilinear with the edges clamped. With a material, the coordinate first goes
// through the material's "_DisplayTransform" matrix (uv' = M * (u, v, 0, 1), identity when unset)
// and "_MainTex_ST" scale/offset (when set), and the sample is tinted by "_Color" (when set); a
// shader with its own CPU implementation (RegisterShader) computes the colour itself.
//
// Thread affinity: main thread only (render targets and the shader registry are main-thread state).
#pragma once

#include "engine/render/Color.h"

#include <glm/vec2.hpp>

#include <functional>
#include <string>

namespace Tessel::Engine {

class Material;
class RenderTexture;
class Texture2D;

struct BlitOptions {
    bool flipVertically = false;  // the destination's bottom row shows the source's top row
};

class Graphics {
public:
    // A CPU implementation of a shader: the colour at texture coordinate uv of the destination.
    using CpuShader = std::function<Color(const Material& material, glm::vec2 uv)>;

    // Copies (scaled, if sizes differ) `source` into `destination`. False when either is missing.
    static bool Blit(const Texture2D* source, RenderTexture* destination, const BlitOptions& options = {});
    static bool Blit(const RenderTexture* source, RenderTexture* destination, const BlitOptions& options = {});
    // Draws `source` through `material` (the source becomes the material's main texture for the draw;
    // nullptr keeps the material's own "_MainTex").
    static bool Blit(const Texture2D* source, RenderTexture* destination, const Material& material,
                     const BlitOptions& options = {});
    // Draws the material alone, with its own "_MainTex".
    static bool DrawMaterial(RenderTexture* destination, const Material& material, const BlitOptions& options = {});

    static void RegisterShader(const std::string& shaderName, CpuShader shader);
    static void UnregisterShader(const std::string& shaderName);

    // Bilinear sample at (u, v), edges clamped; transparent black for an empty picture.
    static Color Sample(const Texture2D& texture, glm::vec2 uv);
};

}  // namespace Tessel::Engine
