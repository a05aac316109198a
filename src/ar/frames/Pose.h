// Pose: a rigid transform — a position and a rotation — in the engine's coordinates (left-handed,
// +y up, +z forward). A camera pose maps camera coordinates to world coordinates: the camera sits at
// `position` and looks along rotation * (0, 0, 1). A plain value; thread affinity: none.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace Tessel::AR {

// How far the length of a rotation quaternion may be from 1. Rotations are stored as floats and
// normalised by whoever made them (rounding leaves about 1e-7); anything further off is not a rotation
// — (3e38, 3e38, 3e38, 3e38) is finite, but its products are not — and is refused where poses enter.
inline constexpr double UnitRotationTolerance = 1e-3;

// True when `rotation` is finite and its length is within UnitRotationTolerance of 1 (computed in
// double, so that huge parts cannot overflow into a pass).
inline bool IsUnitRotation(const glm::quat& rotation) {
    const double x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    return std::isfinite(length) && std::fabs(length - 1.0) <= UnitRotationTolerance;
}

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // identity (w first in glm's constructor)

    // The point of this pose's frame expressed in the outer frame.
    glm::vec3 TransformPoint(const glm::vec3& point) const { return position + rotation * point; }
    // this * inner: first `inner`, then this pose.
    Pose operator*(const Pose& inner) const { return {TransformPoint(inner.position), rotation * inner.rotation}; }
    Pose Inverse() const {
        const glm::quat inverse = glm::inverse(rotation);
        return {inverse * -position, inverse};
    }
    // The 4x4 matrix of the transform (column-major, as glm).
    glm::mat4 Matrix() const {
        glm::mat4 matrix = glm::mat4_cast(rotation);
        matrix[3] = glm::vec4(position, 1.0f);
        return matrix;
    }

    bool operator==(const Pose&) const = default;
};

}  // namespace Tessel::AR
