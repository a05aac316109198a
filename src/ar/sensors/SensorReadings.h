// SensorReadings: the accelerometer and location readings that belong to one camera frame, as a
// frame-stream sidecar keeps them and as the frame player replays them. A plain value.
#pragma once

#include "ar/sensors/AccelerometerResult.h"
#include "ar/sensors/LocationResult.h"
#include "primitives/Optional.h"

namespace Tessel::AR {

struct SensorReadings {
    double frameTimestamp = 0;
    Tessel::Optional<AccelerometerResult> accelerometer;
    Tessel::Optional<LocationResult> location;

    bool operator==(const SensorReadings&) const = default;
};

}  // namespace Tessel::AR
