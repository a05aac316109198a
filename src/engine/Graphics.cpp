#include "engine/Graphics.h"

#include "engine/Material.h"
#include "engine/RenderTexture.h"
#include "engine/Texture2D.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace Tessel::Engine {

namespace {

// Built on first use, so a registration made during static initialization of another source file
// already finds a live map.
std::map<std::string, Graphics::CpuShader>& Shaders() {
    static std::map<std::string, Graphics::CpuShader> shaders;
    return shaders;
}

// Bilinear sample of any picture given by its size and a pixel reader.
template <typename ReadPixel> Color Bilinear(int width, int height, glm::vec2 uv, ReadPixel read) {
    if (width <= 0 || height <= 0) return Color::Clear();
    // Texel centres sit at (i + 0.5) / size.
    const float fx = uv.x * static_cast<float>(width) - 0.5f;
    const float fy = uv.y * static_cast<float>(height) - 0.5f;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
    const Color a = Color::FromColor32(read(x0, y0)), b = Color::FromColor32(read(x0 + 1, y0));
    const Color c = Color::FromColor32(read(x0, y0 + 1)), d = Color::FromColor32(read(x0 + 1, y0 + 1));
    auto mix = [&](float p, float q, float r, float s) {
        return (p * (1 - tx) + q * tx) * (1 - ty) + (r * (1 - tx) + s * tx) * ty;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

// Fills the destination by asking `shade` for the colour at each pixel centre.
template <typename Shade> void Fill(RenderTexture& destination, const BlitOptions& options, Shade shade) {
    const int width = destination.width(), height = destination.height();
    for (int y = 0; y < height; ++y) {
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        if (options.flipVertically) v = 1.0f - v;
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            destination.SetPixel32(x, y, shade(glm::vec2(u, v)).ToColor32());
        }
    }
}

// The built-in texture shader: main texture through "_DisplayTransform" and "_MainTex_ST", tinted by
// "_Color".
Color ShadeTexture(const Material& material, const Texture2D* texture, glm::vec2 uv) {
    if (material.HasProperty("_DisplayTransform")) {
        const glm::vec4 moved = material.GetMatrix("_DisplayTransform") * glm::vec4(uv, 0.0f, 1.0f);
        uv = glm::vec2(moved);
    }
    if (material.HasProperty("_MainTex_ST")) {
        const glm::vec4 st = material.GetVector("_MainTex_ST");
        uv = uv * glm::vec2(st.x, st.y) + glm::vec2(st.z, st.w);
    }
    Color sample = texture ? Graphics::Sample(*texture, uv) : Color::White();
    if (material.HasProperty("_Color")) {
        const Color tint = material.GetColor("_Color");
        sample = {sample.r * tint.r, sample.g * tint.g, sample.b * tint.b, sample.a * tint.a};
    }
    return sample;
}

bool Draw(const Texture2D* source, RenderTexture* destination, const Material& material, const BlitOptions& options) {
    if (!destination) return false;
    const auto custom = Shaders().find(material.shader());
    if (custom != Shaders().end() && custom->second) {
        if (source) {
            // Custom shaders read their main texture from the material.
            Material withSource = material;
            withSource.SetMainTexture(std::shared_ptr<Texture2D>(const_cast<Texture2D*>(source), [](Texture2D*) {}));
            Fill(*destination, options, [&](glm::vec2 uv) { return custom->second(withSource, uv); });
        } else {
            Fill(*destination, options, [&](glm::vec2 uv) { return custom->second(material, uv); });
        }
        return true;
    }
    const std::shared_ptr<Texture2D> own = material.mainTexture();
    const Texture2D* texture = source ? source : own.get();
    Fill(*destination, options, [&](glm::vec2 uv) { return ShadeTexture(material, texture, uv); });
    return true;
}

}  // namespace

Color Graphics::Sample(const Texture2D& texture, glm::vec2 uv) {
    return Bilinear(texture.width(), texture.height(), uv, [&](int x, int y) { return texture.GetPixel32(x, y); });
}

bool Graphics::Blit(const Texture2D* source, RenderTexture* destination, const BlitOptions& options) {
    if (!source || !destination) return false;
    Fill(*destination, options, [&](glm::vec2 uv) { return Sample(*source, uv); });
    return true;
}

bool Graphics::Blit(const RenderTexture* source, RenderTexture* destination, const BlitOptions& options) {
    if (!source || !destination) return false;
    if (source == destination) {
        // Read from a copy: the fill overwrites pixels it still has to sample.
        RenderTexture copy(source->width(), source->height());
        std::copy(source->pixels().begin(), source->pixels().end(), copy.pixels().begin());
        return Blit(&copy, destination, options);
    }
    Fill(*destination, options, [&](glm::vec2 uv) {
        return Bilinear(source->width(), source->height(), uv, [&](int x, int y) { return source->GetPixel32(x, y); });
    });
    return true;
}

// Unlike the blits without a material, a null source is accepted here and only a null destination
// returns false.
bool Graphics::Blit(const Texture2D* source, RenderTexture* destination, const Material& material,
                    const BlitOptions& options) {
    return Draw(source, destination, material, options);
}

bool Graphics::DrawMaterial(RenderTexture* destination, const Material& material, const BlitOptions& options) {
    return Draw(nullptr, destination, material, options);
}

// Registering a name again replaces its earlier function.
void Graphics::RegisterShader(const std::string& shaderName, CpuShader shader) {
    Shaders()[shaderName] = std::move(shader);
}

void Graphics::UnregisterShader(const std::string& shaderName) { Shaders().erase(shaderName); }

}  // namespace Tessel::Engine
