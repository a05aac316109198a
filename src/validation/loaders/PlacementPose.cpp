#include "validation/loaders/PlacementPose.h"

#include "ar/frames/Pose.h"
#include "validation/loaders/AnnotationLoadError.h"
#include "validation/tva/TransformExt.h"

#include <fmt/format.h>

#include <cmath>

namespace Tessel::Vela::Validation {

MapScene::LocalTransform PlacementPose(const Tva::Transform& transform, const char* kind, const std::string& id) {
    MapScene::LocalTransform pose = Tva::TransformExt::ToScene(transform);
    if (transform.rotation == Tva::Vector4F{}) {
        pose.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        return pose;
    }
    if (!AR::IsUnitRotation(pose.rotation)) {
        const Tva::Vector4F& r = transform.rotation;
        const double length = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z + double(r.w) * r.w);
        throw AnnotationLoadError(fmt::format("{} {} has a rotation of length {}, not 1 within {}", kind, id, length,
                                              AR::UnitRotationTolerance));
    }
    return pose;
}

}  // namespace Tessel::Vela::Validation
