#include "framestream/playback/PlaybackMeshOverlay.h"

#include "ar/display/DenseSpatialMapDepthRenderer.h"
#include "base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "framestream/playback/CameraEventHandler.h"
#include "mapscene/TileMeshHolder.h"
#include "primitives/EditorDelegate.h"

namespace Tessel::Vela::Validation {

void PlaybackMeshOverlay::SetUp(const std::string& materialPath, Engine::GameObject* hostObject) {
    host = hostObject;
    Engine::Camera* main = Engine::Camera::main();
    const auto loaded = EditorDelegate::LoadMaterialAtPath(materialPath);
    overlayMaterial =
        loaded.OnSome() && loaded.Value() ? loaded.Value() : std::make_shared<Engine::Material>("Tessel/TVMMesh");
    if (loaded.OnNone()) Engine::Log::Warning("mesh overlay material {} not found; a plain one is used", materialPath);
    for (MapScene::TileMeshHolder* holder : Engine::GameObject::FindObjectsOfType<MapScene::TileMeshHolder>(true)) {
        AddTile(holder);
    }
    if (main == nullptr) return;
    auto* events = main->gameObject()->AddComponent<CameraEventHandler>();
    cameraEvents = events;
    preRenderHandle = events->PreRender.Add([this] {
        for (auto& material : materials) material->SetColor({1, 1, 1, hidden ? 0.0f : alpha});
    });
    postRenderHandle = events->PostRender.Add([this] {
        for (auto& material : materials) material->SetColor({1, 1, 1, 1});
    });
}

void PlaybackMeshOverlay::AddTile(MapScene::TileMeshHolder* holder) {
    if (holder == nullptr || !overlayMaterial || host == nullptr) return;
    auto copy = std::make_shared<Engine::Material>(*overlayMaterial);
    materials.push_back(copy);
    holder->SetMaterial(copy);
    auto* depth = host->AddComponent<AR::DenseSpatialMapDepthRenderer>();
    depth->Shader = AR::DenseSpatialMapDepthRenderer::DepthShader;
    depth->MapMeshMaterial = copy;
    depth->RenderDepthCamera = Engine::Camera::main();
}

void PlaybackMeshOverlay::Unsubscribe() {
    if (auto* events = dynamic_cast<CameraEventHandler*>(cameraEvents.Get())) {
        events->PreRender.Remove(preRenderHandle);
        events->PostRender.Remove(postRenderHandle);
    }
}

}  // namespace Tessel::Vela::Validation
