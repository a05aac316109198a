// Conversions the loaders share: document (right-handed) transforms and locations to the scene
// library's local poses and locations. Position (x, y, z) → (x, y, −z), rotation (x, y, z, w) →
// (−x, −y, z, w), scale unchanged. A document transform that is null gives the identity pose.
// Pure functions; no thread affinity.
#pragma once

#include "mapscene/LocalTransform.h"
#include "mapscene/Location.h"
#include "validation/tva/TvaRecords.h"

#include <optional>

namespace Tessel::Vela::Validation::DocumentPose {

MapScene::LocalTransform ToScene(const Tva::Transform& transform);
MapScene::LocalTransform ToScene(const std::optional<Tva::Transform>& transform);
MapScene::Location ToScene(const Tva::Location& location);

}  // namespace Tessel::Vela::Validation::DocumentPose
