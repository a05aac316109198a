// AccelerometerResult: one accelerometer reading of the device (acceleration along the device axes in
// units of g, and the reading's time on the frame clock in seconds). A plain value; the accelerometer
// hands out copies. Thread affinity: none.
#pragma once

namespace Tessel::AR {

struct AccelerometerResult {
    float x = 0;
    float y = 0;
    float z = 0;
    double timestamp = 0;

    bool operator==(const AccelerometerResult&) const = default;
};

}  // namespace Tessel::AR
