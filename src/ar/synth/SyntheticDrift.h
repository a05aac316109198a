// SyntheticDrift: the error a device's motion tracking (VIO) accumulates while it moves — a slow turn
// about the vertical and a slow shift, both growing with the distance walked and wandering in
// direction over time, the way visual-inertial odometry drifts (gravity keeps roll and pitch true).
// Applied to the tracking frame: reported pose = drift · true tracking pose. Deterministic for a
// seed; pure; thread-safe.
#pragma once

#include "ar/frames/Pose.h"

#include <cstdint>

namespace Tessel::AR::Synth {

struct SyntheticDrift {
    float positionPerMetre = 0.01f;   // metres of shift per metre walked, at most
    float yawDegreesPerMetre = 0.4f;  // degrees of turn per metre walked, at most
    std::uint32_t seed = 1;

    // The drift after `seconds` of a walk that has covered `metres`. Zero rates: the identity.
    Pose At(double seconds, double metres) const;
};

}  // namespace Tessel::AR::Synth
