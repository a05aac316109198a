#include "primitives/RenderPipeline.h"

#include "engine/render/Camera.h"
#include "engine/render/GraphicsSettings.h"

#include <memory>

namespace Tessel::Vela {
namespace {

using CameraEvent = Engine::Event<Engine::Camera*>;
using CameraEventSource = CameraEvent& (*)();

// Subscribes to the event `source` names and hands back an action that removes that subscription
// once. The action looks the event up again when it runs: an engine reset replaces the events (and
// forgets their handlers), so a reference kept from now could dangle by then.
std::function<void()> Subscribe(CameraEventSource source, RenderPipeline::CameraAction action) {
    const Engine::EventHandle handle = source().Add([action = std::move(action)](Engine::Camera* camera) {
        if (action) action(camera);
    });
    auto registered = std::make_shared<bool>(true);
    return [source, handle, registered] {
        if (!*registered) return;
        *registered = false;
        source().Remove(handle);
    };
}

}  // namespace

bool RenderPipeline::IsURP() { return Engine::GraphicsSettings::usesUniversalPipeline(); }

void RenderPipeline::RegisterBeginCameraRendering(CameraAction action, std::function<void()>& unregister) {
    const CameraEventSource source = IsURP() ? &Engine::Camera::BeginCameraRendering : &Engine::Camera::AnyPreCull;
    unregister = Subscribe(source, std::move(action));
}

void RenderPipeline::RegisterEndCameraRendering(CameraAction action, std::function<void()>& unregister) {
    const CameraEventSource source = IsURP() ? &Engine::Camera::EndCameraRendering : &Engine::Camera::AnyPostRender;
    unregister = Subscribe(source, std::move(action));
}

}  // namespace Tessel::Vela
