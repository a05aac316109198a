// Matrix44F: a 4x4 matrix of floats as the localization exchange carries poses — 16 values in
// column-major storage order (data[4 * column + row]; data[12..14] is the translation), the same
// order glm uses. A plain value; no thread affinity.
#pragma once

#include <glm/glm.hpp>

#include <array>

namespace Tessel::AR {

struct Matrix44F {
    std::array<float, 16> data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    glm::mat4 ToGlm() const;
    static Matrix44F FromGlm(const glm::mat4& matrix);

    bool operator==(const Matrix44F&) const = default;
};

// True when the 16 values (column-major) are a rigid transform: all finite, the upper 3x3 a rotation
// (columns of length 1, at right angles, not mirrored; each within UnitRotationTolerance) and the last
// row 0, 0, 0, 1. A pose that is not one — a scale, a shear, values of 3e38 — is refused where poses
// enter, as a quaternion of another length is.
bool IsRigidTransform(const std::array<float, 16>& values);
inline bool IsRigidTransform(const Matrix44F& matrix) { return IsRigidTransform(matrix.data); }

}  // namespace Tessel::AR
