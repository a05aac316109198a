// RenderPipeline: camera rendering hooks that work whichever render pipeline the build draws with.
// A registration asks IsURP() once: with the universal pipeline it follows the pipeline's
// begin/end-camera-rendering notifications, otherwise the engine's process-wide callbacks before a
// camera culls and after it renders (see engine/render/Camera.h). The unregister action it hands back removes
// exactly that registration from the source it was made on, whatever the pipeline is by then; calling
// it again does nothing. A registration with no action calls nothing.
//
// Thread affinity: main thread.
#pragma once

#include <functional>

namespace Tessel::Engine {
class Camera;
}

namespace Tessel::Vela {

class RenderPipeline {
public:
    using CameraAction = std::function<void(Engine::Camera*)>;

    // True when the engine has a current render-pipeline asset and it is the universal pipeline's.
    static bool IsURP();

    static void RegisterBeginCameraRendering(CameraAction action, std::function<void()>& unregister);
    static void RegisterEndCameraRendering(CameraAction action, std::function<void()>& unregister);
};

}  // namespace Tessel::Vela
