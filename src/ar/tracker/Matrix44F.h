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

}  // namespace Tessel::AR
