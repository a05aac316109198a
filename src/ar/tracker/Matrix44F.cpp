/*
 * Copies values between the flat array and glm's matrix[column][row]; both directions must use the
 * same index, so that column 3, row 2 is data[14] either way and a round trip changes nothing.
 */
#include "ar/tracker/Matrix44F.h"

namespace Tessel::AR {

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
