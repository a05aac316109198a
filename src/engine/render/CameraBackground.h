// CameraBackground: what a camera shows behind the scene — the camera image of an AR session, a
// replayed frame, a still picture. Put it on the camera's object; a drawing backend fills the
// camera's view with it before drawing anything else, scaled to cover the view with its aspect kept:
//   - the material, when set: its main texture ("_MainTex") with texture coordinates passed through
//     its "_DisplayTransform" matrix and "_MainTex_ST" scale/offset, tinted by its "_Color" (the same
//     rules as the CPU blit of Graphics);
//   - otherwise the picture, when set;
//   - otherwise the render target, when set.
// Nothing is drawn while the component is disabled or all three are empty. Headless nothing is
// drawn at all; the component only holds the choice.
//
// Ownership: a component of the camera's object; material and picture shared, the render target not
// owned (clear it before destroying the target). Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

#include <memory>

namespace Tessel::Engine {

class Material;
class RenderTexture;
class Texture2D;

class CameraBackground : public Component {
public:
    std::shared_ptr<Material> material;
    std::shared_ptr<Texture2D> texture;
    const RenderTexture* renderTexture = nullptr;
};

}  // namespace Tessel::Engine
