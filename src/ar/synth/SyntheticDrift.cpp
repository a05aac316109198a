/*
 * Turns elapsed time and walked distance into an error pose. Four differently seeded noise curves
 * steer the yaw and the three parts of the shift, and the distance scales them. Nothing is stored
 * between calls, and zero metres gives the identity.
 */
#include "ar/synth/SyntheticDrift.h"

#include <algorithm>
#include <cmath>

namespace Tessel::AR::Synth {

namespace {

float Lattice(std::int32_t x, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}

// Smooth noise in [-1, 1] over time.
float Wander(double t, std::uint32_t seed) {
    const double cell = std::floor(t);
    const auto i = static_cast<std::int32_t>(cell);
    auto f = static_cast<float>(t - cell);
    f = f * f * (3.0f - 2.0f * f);
    const float a = Lattice(i, seed);
    return a + (Lattice(i + 1, seed) - a) * f;
}

}  // namespace

Pose SyntheticDrift::At(double seconds, double metres) const {
    const double t = seconds / 4.0;  // the direction of the drift changes over a few seconds
    const auto walked = static_cast<float>(metres);
    const float yaw = glm::radians(yawDegreesPerMetre) * walked * Wander(t, seed);
    const glm::vec3 direction(Wander(t, seed + 1u), 0.3f * Wander(t, seed + 2u), Wander(t, seed + 3u));
    const float length = glm::length(direction);
    // Directions longer than 1 are cut back to unit length and shorter ones keep theirs, so the
    // shift stays within its rate: (1, 0, 1) becomes about (0.71, 0, 0.71).
    const glm::vec3 shift =
        length > 1e-6f ? direction * (positionPerMetre * walked / std::max(length, 1.0f)) : glm::vec3(0.0f);
    return {shift, glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f))};
}

}  // namespace Tessel::AR::Synth
