#include "mapscene/NavPointGraphRoute.h"

#include "engine/scene/GameObject.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockRootController.h"
#include "mapscene/DefaultLook.h"

#include <glm/gtc/quaternion.hpp>

namespace Tessel::MapScene {

NavPointGraphRoute* NavPointGraphRoute::Setup(Engine::GameObject* object, const NavPointGraphRouteInfo& info) {
    NavPointGraphRoute* route = object->GetComponent<NavPointGraphRoute>();
    // Calling Setup again on the same object reuses its component and replaces the info.
    if (route == nullptr) route = object->AddComponent<NavPointGraphRoute>();
    route->Info = info;
    if (AnnotationNode* first = info.Node1.Get()) {
        if (auto* root = first->gameObject()->GetComponentInParent<BlockRootController>(/*includeInactive=*/true)) {
            // Reparenting keeps local values and so may move the object; Draw must come afterwards
            // to set its world placement.
            object->transform()->SetParent(root->transform(), /*worldPositionStays=*/false);
        }
    }
    route->Draw();
    return route;
}

void NavPointGraphRoute::Draw() {
    AnnotationNode* first = Info.Node1.Get();
    AnnotationNode* second = Info.Node2.Get();
    if (first == nullptr || second == nullptr) return;
    const glm::vec3 from = first->transform()->position();
    const glm::vec3 to = second->transform()->position();
    Engine::Transform* own = transform();
    own->SetPosition(from);
    const float length = glm::length(to - from);
    // Coinciding nodes give no direction to face, so the rotation is kept and the z scale becomes
    // 0.
    if (length > 0.0f) own->LookAt(to);
    // Stretch along the route in the parent's units, so a unit-length shape spans the two nodes.
    const glm::vec3 parentScale = own->parent() != nullptr ? own->parent()->lossyScale() : glm::vec3(1.0f);
    // Nodes 6 m apart under a parent scaled by 2 need a local scale of 3; a parent scale of 0
    // would divide by zero.
    const float scaleZ = parentScale.z != 0.0f ? length / parentScale.z : length;
    own->SetLocalScale({1.0f, 1.0f, scaleZ});
    drawnFrom = from;
    drawnTo = to;
    drawn = true;
}

void NavPointGraphRoute::LateUpdate() {
    AnnotationNode* first = Info.Node1.Get();
    AnnotationNode* second = Info.Node2.Get();
    if (first == nullptr || second == nullptr) return;
    if (!drawn || first->transform()->position() != drawnFrom || second->transform()->position() != drawnTo) Draw();
}

void NavPointGraphRoute::Start() { DefaultLook::GiveRoute(*gameObject(), Info.IsDirected); }

}  // namespace Tessel::MapScene
