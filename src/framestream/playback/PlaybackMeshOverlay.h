// PlaybackMeshOverlay: draws the map's mesh tiles over the replayed camera image. Each tile holder
// gets its own copy of the overlay material and a depth renderer on the host object, so the mesh
// hides what lies behind the map; while the main camera renders, the copies are see-through at
// `alpha` (fully when hidden), and opaque white otherwise.
//
// Ownership: a member of TFSPlaybackToolbar; owns the material copies; the depth renderers and the
// main camera's CameraEventHandler are components of their objects. Thread affinity: main thread.
#pragma once

#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessel::Engine {
class Component;
class GameObject;
class Material;
}  // namespace Tessel::Engine

namespace Tessel::MapScene {
class TileMeshHolder;
}

namespace Tessel::Vela::Validation {

class PlaybackMeshOverlay {
public:
    // Loads the overlay material from `materialPath` (a plain one when it is missing), gives every
    // tile holder of the scene its copy with a depth renderer on `host`, and follows the main camera's
    // rendering.
    void SetUp(const std::string& materialPath, Engine::GameObject* host);
    // A tile placed later (downloaded) gets its copy as the ones found at SetUp did; nothing before.
    void AddTile(MapScene::TileMeshHolder* holder);
    // Stops following the main camera.
    void Unsubscribe();
    // Drops the material copies.
    void Clear() { materials.clear(); }

    float alpha = 0.85f;
    bool hidden = false;
    const std::vector<std::shared_ptr<Engine::Material>>& tileMaterials() const { return materials; }

private:
    Engine::GameObject* host = nullptr;
    std::shared_ptr<Engine::Material> overlayMaterial;  // the one copied per tile
    std::vector<std::shared_ptr<Engine::Material>> materials;
    Engine::EventHandle preRenderHandle, postRenderHandle;
    Engine::Ref<Engine::Component> cameraEvents;
};

}  // namespace Tessel::Vela::Validation
