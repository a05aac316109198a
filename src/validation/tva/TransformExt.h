// TransformExt: conversions between document transforms (right-handed) and the scene's local poses
// (left-handed, z reversed): position (x, y, z) <-> (x, y, -z), rotation (x, y, z, w) <-> (-x, -y, z, w),
// scale unchanged. The mapping is its own inverse.
//
// ToScene and ToTva are pure. ToLocal and LocalToTva read or set a scene object's transform and so run
// on the main thread, like every change to the scene.
#pragma once

#include "mapscene/LocalTransform.h"
#include "validation/tva/TvaRecords.h"

#include <optional>

namespace Tessel::Engine {
class Transform;
}

namespace Tessel::Vela::Tva::TransformExt {

MapScene::LocalTransform ToScene(const Transform& transform);
// A null document transform gives a null pose.
std::optional<MapScene::LocalTransform> ToScene(const std::optional<Transform>& transform);

Transform ToTva(const MapScene::LocalTransform& localTransform);

// Sets the object's local position, rotation and scale from a document transform (converted first)...
void ToLocal(const Transform& transform, Engine::Transform& target);
// ...or from a scene pose (taken as it is).
void ToLocal(const MapScene::LocalTransform& localTransform, Engine::Transform& target);

// The document transform of the object's local pose.
Transform LocalToTva(const Engine::Transform& source);

}  // namespace Tessel::Vela::Tva::TransformExt
