// DenseSpatialMapDepthRenderer: asks for the map's mesh to be drawn into the depth of a camera's view
// before the scene, so that what lies behind the mesh is hidden by it (occlusion by the map). It only
// holds the choice — the shader, the mesh material and the camera; a drawing backend does the drawing
// (headless nothing is drawn).
//
// Ownership: a component; the material is shared. Thread affinity: main thread.
#pragma once

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <string>

namespace Tessel::Engine {
class Material;
}

namespace Tessel::AR {

class DenseSpatialMapDepthRenderer : public Engine::Component {
public:
    static constexpr const char* DepthShader = "Tessel/DenseSpatialMapDepth";

    std::string Shader;
    std::shared_ptr<Engine::Material> MapMeshMaterial;
    Engine::Ref<Engine::Camera> RenderDepthCamera;
};

}  // namespace Tessel::AR
