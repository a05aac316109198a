#include "ar/tracker/Matrix44F.h"

#include "ar/frames/Pose.h"

#include <cmath>

namespace Tessel::AR {

bool IsRigidTransform(const std::array<float, 16>& values) {
    for (const float value : values) {
        if (!std::isfinite(value)) return false;
    }
    const auto at = [&](int column, int row) {
        return static_cast<double>(values[static_cast<std::size_t>(4 * column + row)]);
    };
    const auto dot = [&](int a, int b) { return at(a, 0) * at(b, 0) + at(a, 1) * at(b, 1) + at(a, 2) * at(b, 2); };
    for (int a = 0; a < 3; ++a) {
        for (int b = a; b < 3; ++b) {
            if (std::fabs(dot(a, b) - (a == b ? 1.0 : 0.0)) > 2 * UnitRotationTolerance) return false;
        }
    }
    const double determinant = at(0, 0) * (at(1, 1) * at(2, 2) - at(2, 1) * at(1, 2)) -
                               at(1, 0) * (at(0, 1) * at(2, 2) - at(2, 1) * at(0, 2)) +
                               at(2, 0) * (at(0, 1) * at(1, 2) - at(1, 1) * at(0, 2));
    if (!(determinant > 0)) return false;
    const double tolerance = UnitRotationTolerance;
    return std::fabs(at(0, 3)) <= tolerance && std::fabs(at(1, 3)) <= tolerance && std::fabs(at(2, 3)) <= tolerance &&
           std::fabs(at(3, 3) - 1.0) <= tolerance;
}

glm::mat4 Matrix44F::ToGlm() const {
    glm::mat4 matrix;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) matrix[column][row] = data[static_cast<std::size_t>(4 * column + row)];
    }
    return matrix;
}

Matrix44F Matrix44F::FromGlm(const glm::mat4& matrix) {
    Matrix44F result;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) result.data[static_cast<std::size_t>(4 * column + row)] = matrix[column][row];
    }
    return result;
}

}  // namespace Tessel::AR
