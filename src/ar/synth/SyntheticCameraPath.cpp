/*
 * Computes a walking viewer's pose from the time alone, with no state between calls. At mixes the
 * walking and outward directions into a horizontal gaze, then adds pitch and roll. AccelerationAt
 * differentiates the positions At returns, so it follows a change to the path.
 */
#include "ar/synth/SyntheticCameraPath.h"

#include <cmath>

namespace Tessel::AR::Synth {

Pose SyntheticCameraPath::At(double seconds) const {
    const auto t = static_cast<float>(seconds);
    const float angle = angularSpeed * t;
    const glm::vec3 position(radius * std::cos(angle), eyeHeight + 0.015f * std::sin(2.0f * 3.1415926f * 1.6f * t),
                             radius * std::sin(angle));
    // Walking counter-clockwise seen from above; the tangent is the walking direction.
    const glm::vec3 tangent(-std::sin(angle), 0.0f, std::cos(angle));
    const glm::vec3 outward(std::cos(angle), 0.0f, std::sin(angle));
    // How far the gaze turns outwards.
    const float look = 0.35f + 0.25f * std::sin(0.6f * t) + turnAmplitude * std::sin(turnFrequency * t);
    glm::vec3 forward = glm::normalize(tangent * std::cos(look) + outward * std::sin(look));
    // Both inputs are horizontal, so this sets the pitch independently of the turn; the vector
    // then needs normalising again.
    forward.y = -0.12f + 0.06f * std::sin(0.9f * t);  // looking a little down
    forward = glm::normalize(forward);
    const float roll = 0.04f * std::sin(1.3f * t);
    const glm::quat heading = glm::quatLookAtLH(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat tilt = glm::angleAxis(roll, glm::vec3(0.0f, 0.0f, 1.0f));
    return {position, glm::normalize(heading * tilt)};
}

glm::vec3 SyntheticCameraPath::AccelerationAt(double seconds) const {
    // A much smaller step would let float rounding dominate, as the difference is divided by its
    // square (1e-4).
    constexpr double step = 1e-2;
    const glm::vec3 before = At(seconds - step).position;
    const glm::vec3 now = At(seconds).position;
    const glm::vec3 after = At(seconds + step).position;
    return (before - 2.0f * now + after) / static_cast<float>(step * step);
}

}  // namespace Tessel::AR::Synth
