#include "mapscene/DefaultLook.h"

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "mapscene/GeometryType.h"

#include <memory>

namespace Tessel::MapScene::DefaultLook {

namespace {

Engine::Renderer* AddRenderer(Engine::GameObject& object, Engine::MeshKind mesh, Engine::Color colour) {
    auto* renderer = object.AddComponent<Engine::Renderer>();
    renderer->mesh = mesh;
    renderer->sharedMaterial = std::make_shared<Engine::Material>("Tessel/MapScene/DefaultLook");
    renderer->sharedMaterial->SetColor("_BaseColor", colour);
    return renderer;
}

}  // namespace

bool HasLook(const Engine::GameObject& object) {
    if (object.GetComponent<Engine::Renderer>()) return true;
    return object.childCount() > 0 && object.GetChild(0)->GetComponent<Engine::Renderer>();
}

void GiveNode(Engine::GameObject& object, GeometryType geometry) {
    if (HasLook(object)) return;
    if (geometry == GeometryType::Point) {
        // A ball of its own size, whatever the node's scale.
        Engine::GameObject* ball = Engine::GameObject::Create("DefaultLook", &object);
        ball->transform()->SetLocalScale(glm::vec3(PointDiameter));
        ball->transform()->SetSiblingIndex(0);
        AddRenderer(*ball, Engine::MeshKind::Sphere, Point);
        return;
    }
    AddRenderer(object, Engine::MeshKind::Cube, Box)->wireframe = true;
}

void GiveRoute(Engine::GameObject& object, bool directed) {
    if (object.GetComponent<Engine::Renderer>()) return;
    AddRenderer(object, directed ? Engine::MeshKind::Arrow : Engine::MeshKind::Line, Route);
}

}  // namespace Tessel::MapScene::DefaultLook
