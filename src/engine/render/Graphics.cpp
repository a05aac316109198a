#include "engine/render/Graphics.h"

#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/detail/SampledDraw.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <map>

namespace Tessel::Engine {

namespace {

std::map<std::string, Graphics::CpuShader>& Shaders() {
    static std::map<std::string, Graphics::CpuShader> shaders;
    return shaders;
}

// Fills the destination by asking `shade` for the colour at each pixel centre.
template <typename Shade> void Fill(RenderTexture& destination, const BlitOptions& options, Shade shade) {
    const int width = destination.width(), height = destination.height();
    Color32* out = destination.pixels().data();
    for (int y = 0; y < height; ++y) {
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        if (options.flipVertically) v = 1.0f - v;
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            *out++ = shade(glm::vec2(u, v)).ToColor32();
        }
    }
}

// The built-in texture shader: main texture through "_DisplayTransform" and "_MainTex_ST", tinted by
// "_Color", each read as the material has it (an unset or other kind of property reads as identity,
// zero vector or black).
Detail::SampleMapping MappingOf(const Material& material, const BlitOptions& options) {
    Detail::SampleMapping mapping;
    if (material.HasProperty("_DisplayTransform")) mapping.transform = material.GetMatrix("_DisplayTransform");
    if (material.HasProperty("_MainTex_ST")) mapping.scaleOffset = material.GetVector("_MainTex_ST");
    if (material.HasProperty("_Color")) mapping.tint = material.GetColor("_Color");
    mapping.flipVertically = options.flipVertically;
    return mapping;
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
    const Detail::SampleMapping mapping = MappingOf(material, options);
    if (!texture) {
        // No texture samples as white: every pixel is the tint.
        destination->Clear(mapping.tint.value_or(Color::White()).ToColor32());
        return true;
    }
    Detail::DrawSamples(Detail::PixelSource::Of(*texture), *destination, mapping);
    return true;
}

}  // namespace

Color Graphics::Sample(const Texture2D& texture, glm::vec2 uv) {
    return Detail::SampleBilinear(Detail::PixelSource::Of(texture), uv);
}

bool Graphics::Blit(const Texture2D* source, RenderTexture* destination, const BlitOptions& options) {
    if (!source || !destination) return false;
    Detail::DrawSamples(Detail::PixelSource::Of(*source), *destination, {.flipVertically = options.flipVertically});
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
    Detail::DrawSamples(Detail::PixelSource::Of(*source), *destination, {.flipVertically = options.flipVertically});
    return true;
}

bool Graphics::Blit(const Texture2D* source, RenderTexture* destination, const Material& material,
                    const BlitOptions& options) {
    return Draw(source, destination, material, options);
}

bool Graphics::DrawMaterial(RenderTexture* destination, const Material& material, const BlitOptions& options) {
    return Draw(nullptr, destination, material, options);
}

void Graphics::RegisterShader(const std::string& shaderName, CpuShader shader) {
    Shaders()[shaderName] = std::move(shader);
}

void Graphics::UnregisterShader(const std::string& shaderName) { Shaders().erase(shaderName); }

}  // namespace Tessel::Engine
