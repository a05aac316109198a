// Number text of annotation documents.
//
// float and double values are written with the fewest significant digits that read back to the same
// value (at most 9 for float, 17 for double), in the general format:
//   - a point as decimal separator, no group separators, no trailing zeros, and no fraction at all for
//     whole values (1 for 1.0, -0 for negative zero);
//   - an exponent when the decimal exponent is below -4 or reaches the precision (9 for float, 17 for
//     double): a capital E, a sign and at least two digits (1E-05, 1E+09, 1.5E+300).
// Non-finite values have no JSON form; writing one raises TvaError.
// Stateless; callable from any thread.
#pragma once

#include <limits>
#include <string>

namespace Tessel::Vela::Tva {

void AppendFloat(std::string& out, float value);
void AppendDouble(std::string& out, double value);

std::string FloatText(float value);
std::string DoubleText(double value);

// The float nearest to a double read from a document; infinite beyond the float range (where a plain
// cast would be undefined behaviour). Inline: every coordinate of a document passes here.
inline float NarrowToFloat(double value) {
    // Halfway between the largest float and the next power of two: from here on the nearest float is
    // infinity.
    constexpr double overflow = 0x1.ffffffp+127;
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace Tessel::Vela::Tva
