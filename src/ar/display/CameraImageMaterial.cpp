#include "ar/display/CameraImageMaterial.h"

#include "base/Log.h"

#include <cstring>

namespace Tessel::AR {

CameraImageMaterial::CameraImageMaterial() : material(std::make_unique<Engine::Material>(ShaderName)) {}

CameraImageMaterial::~CameraImageMaterial() = default;

Engine::Material* CameraImageMaterial::UpdateByImage(const Image& image) {
    if (!material) return nullptr;
    const int width = image.width();
    const int height = image.height();
    std::span<const std::uint8_t> pixels;
    try {
        pixels = image.buffer();
    } catch (const std::exception& e) {
        Engine::Log::Error("CameraImageMaterial: the camera image cannot be read: {}", e.what());
        return nullptr;
    }
    if (!texture || texture->width() != width || texture->height() != height ||
        texture->format() != Engine::TextureFormat::RGB24) {
        texture = std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGB24);
    }
    // Camera images run top row first; textures bottom row first.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> flipped(pixels.size());
    for (int row = 0; row < height; ++row) {
        std::memcpy(flipped.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                    pixels.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    }
    texture->LoadRawTextureData(flipped);
    texture->Apply();
    material->SetMainTexture(texture);
    return material.get();
}

void CameraImageMaterial::Dispose() {
    material.reset();
    texture.reset();
}

}  // namespace Tessel::AR
