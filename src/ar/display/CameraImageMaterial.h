// CameraImageMaterial: turns camera images into a material that draws them, for saving a frame as a
// picture or showing it behind the scene. UpdateByImage copies the image into the material's main
// texture (upright); the material's shader is "Tessel/CameraImage", and drawing it (Graphics::Blit,
// DrawMaterial) honours its "_DisplayTransform" matrix, the texture-coordinate transform with which a
// caller turns the image (e.g. by 90 degrees for a portrait picture).
//
//   CameraImageMaterial imageMaterial;
//   Engine::Material* material = imageMaterial.UpdateByImage(image);   // image released by the caller
//   material->SetMatrix("_DisplayTransform", rotation);
//   Engine::Graphics::DrawMaterial(target, *material);
//   imageMaterial.Dispose();
//
// Ownership: owns the material and its texture; the pointer stays valid until Dispose (or the next
// UpdateByImage, which reuses it). Thread affinity: main thread.
#pragma once

#include "ar/frames/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

#include <memory>

namespace Tessel::AR {

class CameraImageMaterial {
public:
    static constexpr const char* ShaderName = "Tessel/CameraImage";

    CameraImageMaterial();
    ~CameraImageMaterial();
    CameraImageMaterial(const CameraImageMaterial&) = delete;
    CameraImageMaterial& operator=(const CameraImageMaterial&) = delete;

    // The material drawing `image`; nullptr after Dispose or for an image without pixels.
    Engine::Material* UpdateByImage(const Image& image);
    void Dispose();
    bool disposed() const { return material == nullptr; }

private:
    std::unique_ptr<Engine::Material> material;
    std::shared_ptr<Engine::Texture2D> texture;
};

}  // namespace Tessel::AR
