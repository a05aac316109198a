// SyntheticCameraPath: where the camera of a synthetic recording is at each moment — a person walking
// a loop of radius 2 m around the middle of the room at eye height (1.5 m), looking ahead and a
// little outwards, with a slight swaying of head and gait. Smooth, so readings derived from it
// (acceleration) are plausible. Map coordinates (left-handed, +y up). Pure; thread-safe.
#pragma once

#include "ar/frames/Pose.h"

namespace Tessel::AR::Synth {

class SyntheticCameraPath {
public:
    float radius = 2.0f;
    float eyeHeight = 1.5f;
    float angularSpeed = 0.25f;  // radians per second along the loop (0.5 m/s at 2 m)
    // A head that turns from side to side on top of the walk: amplitude (radians) and how fast the
    // swing goes (radians of phase per second). 0: no swing. 0.6 at 2.0 turns at up to 69°/s.
    float turnAmplitude = 0.0f;
    float turnFrequency = 2.0f;

    // The camera pose in the map `seconds` after the start.
    Pose At(double seconds) const;
    // Acceleration of the camera in map coordinates (m/s^2), by central differences.
    glm::vec3 AccelerationAt(double seconds) const;
};

}  // namespace Tessel::AR::Synth
