// Cameras: the enabled ones in rendering order, and the hooks around rendering each.
#include "engine/detail/EngineContext.h"

#include "base/Log.h"

#include <algorithm>

namespace Tessel::Engine::Detail {

void EngineContext::CameraEnabled(Camera* camera) {
    // Enabling again takes a new number, so the camera moves behind others of equal depth even
    // though its place in the list is unchanged.
    camera->enableOrder = ++cameraEnableCounter;
    if (std::find(cameras.begin(), cameras.end(), camera) == cameras.end()) {
        cameras.push_back(camera);
    }
}

void EngineContext::CameraGone(Camera* camera) { std::erase(cameras, camera); }

std::vector<Camera*> EngineContext::OrderedCameras() const {
    std::vector<Camera*> result = cameras;
    std::stable_sort(result.begin(), result.end(), [](const Camera* a, const Camera* b) {
        // Lower depth renders first: depths 0, -1, 0 with enable orders 1, 2, 3 come out as orders
        // 2, 1, 3.
        return a->depth != b->depth ? a->depth < b->depth : a->enableOrder < b->enableOrder;
    });
    return result;
}

void EngineContext::RenderCameras() {
    // Walks a sorted copy, so hooks may change the camera list meanwhile. A camera disabled by an
    // earlier one's hook is skipped at its turn, and one enabled now waits for the next call.
    for (Camera* camera : OrderedCameras()) {
        if (camera->alive() && camera->isActiveAndEnabled()) {
            RenderCamera(camera);
        }
    }
}

void EngineContext::RenderCamera(Camera* camera) {
    ++camera->renders;
    // Read once, so the begin and end hooks come from the same pair even if a handler changes the
    // pipeline in between.
    const bool universal = pipeline != nullptr && pipeline->universal;
    RaiseGuarded(universal ? cameraHooks.begin : cameraHooks.preCull, camera, "begin-camera-rendering");
    RaiseGuarded(camera->PreRender, camera, "PreRender");
    GameObject* object = camera->gameObject();
    const std::size_t count = object->componentList.size();
    // The count taken beforehand keeps components appended by a callback from extending the loop;
    // the second bound covers a list that has shrunk.
    for (std::size_t i = 0; i < count && i < object->componentList.size(); ++i) {
        Component* component = object->componentList[i].get();
        if (component->enableCalled) {
            Guarded(component, "OnPreRender", [component] { component->OnPreRender(); });
        }
    }
    if (cameraRenderer) {
        // A failed render is logged here so that the OnPostRender callbacks and closing hooks
        // still follow.
        try {
            cameraRenderer(*camera);
        } catch (const std::exception& error) {
            Log::Error("Rendering camera '{}' failed: {}", object->name(), error.what());
        }
    }
    for (std::size_t i = 0; i < count && i < object->componentList.size(); ++i) {
        Component* component = object->componentList[i].get();
        if (component->enableCalled) {
            Guarded(component, "OnPostRender", [component] { component->OnPostRender(); });
        }
    }
    RaiseGuarded(camera->PostRender, camera, "PostRender");
    RaiseGuarded(universal ? cameraHooks.end : cameraHooks.postRender, camera, "end-camera-rendering");
}

// Contains whatever a handler throws, so the remaining steps of this camera and the cameras after
// it still run.
void EngineContext::RaiseGuarded(Event<Camera*>& event, Camera* camera, const char* what) {
    if (event.Empty()) {
        return;
    }
    try {
        event.Raise(camera);
    } catch (const std::exception& error) {
        Log::Error("A {} handler of camera '{}' threw: {}", what, camera->gameObject()->name(), error.what());
    } catch (...) {
        Log::Error("A {} handler of camera '{}' threw an unknown exception", what, camera->gameObject()->name());
    }
}

}  // namespace Tessel::Engine::Detail
