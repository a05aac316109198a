/*
 * Mirrors document poses along z for the scene and copies locations field by field.
 */
#include "validation/loaders/DocumentPose.h"

namespace Tessel::Vela::Validation::DocumentPose {

MapScene::LocalTransform ToScene(const Tva::Transform& transform) {
    MapScene::LocalTransform scene;
    // Negating z flips the handedness, and the rotation below must be mirrored with it: position
    // (1, 2, 3) becomes (1, 2, -3), while the quaternion's x and y change sign.
    scene.position = {transform.position.x, transform.position.y, -transform.position.z};
    // glm::quat takes (w, x, y, z).
    scene.rotation = glm::quat(transform.rotation.w, -transform.rotation.x, -transform.rotation.y, transform.rotation.z);
    scene.scale = {transform.scale.x, transform.scale.y, transform.scale.z};
    return scene;
}

MapScene::LocalTransform ToScene(const std::optional<Tva::Transform>& transform) {
    return transform ? ToScene(*transform) : MapScene::LocalTransform{};
}

MapScene::Location ToScene(const Tva::Location& location) {
    return {location.latitude, location.longitude, location.altitude};
}

}  // namespace Tessel::Vela::Validation::DocumentPose
