// The scene pose a loader places a block or an annotation with: its document transform, converted
// (TransformExt::ToScene), after the rotation is checked. A rotation of exactly (0, 0, 0, 0) is how a
// transform written without "rotation" reads, and stands for the identity. Any other rotation must be a
// unit quaternion within AR::UnitRotationTolerance (the tolerance of recordings and requests): anything
// else — (3e38, 3e38, 3e38, 3e38) is finite but turns the pose into infinities, NaN, a half-scaled
// quaternion — makes the annotation malformed, and AnnotationLoadError ("<kind> <id> has a rotation of
// length L, not 1 within 0.001") stops the load there, keeping what was placed before. Pure.
#pragma once

#include "mapscene/LocalTransform.h"
#include "validation/tva/TvaRecords.h"

#include <string>

namespace Tessel::Vela::Validation {

MapScene::LocalTransform PlacementPose(const Tva::Transform& transform, const char* kind, const std::string& id);

}  // namespace Tessel::Vela::Validation
