#include "validation/tva/TransformExt.h"

#include "engine/scene/Transform.h"

namespace Tessel::Vela::Tva::TransformExt {

MapScene::LocalTransform ToScene(const Transform& transform) {
    MapScene::LocalTransform scene;
    // Position (1, 2, 3) becomes (1, 2, -3), and ToTva turns it back into (1, 2, 3).
    scene.position = {transform.position.x, transform.position.y, -transform.position.z};
    // glm::quat takes w first.
    scene.rotation =
        glm::quat(transform.rotation.w, -transform.rotation.x, -transform.rotation.y, transform.rotation.z);
    scene.scale = {transform.scale.x, transform.scale.y, transform.scale.z};
    return scene;
}

std::optional<MapScene::LocalTransform> ToScene(const std::optional<Transform>& transform) {
    if (!transform) return std::nullopt;
    return ToScene(*transform);
}

Transform ToTva(const MapScene::LocalTransform& localTransform) {
    const glm::vec3& p = localTransform.position;
    const glm::quat& r = localTransform.rotation;
    const glm::vec3& s = localTransform.scale;
    // Rotation is listed x, y, z, w here, with w last, unlike the glm constructor in ToScene.
    return Transform{{p.x, p.y, -p.z}, {-r.x, -r.y, r.z, r.w}, {s.x, s.y, s.z}};
}

void ToLocal(const Transform& transform, Engine::Transform& target) { ToScene(transform).ApplyTo(target); }

void ToLocal(const MapScene::LocalTransform& localTransform, Engine::Transform& target) {
    localTransform.ApplyTo(target);
}

Transform LocalToTva(const Engine::Transform& source) { return ToTva(MapScene::LocalTransform::Of(source)); }

}  // namespace Tessel::Vela::Tva::TransformExt
