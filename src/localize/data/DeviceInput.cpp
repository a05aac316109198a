/*
 * Turns the optional sensor readings of one frame into the record form, where an empty location
 * reading leaves the location field empty.
 */
#include "localize/data/DeviceInput.h"

namespace Tessel::Vela::Validation::Data {

DeviceInput::DeviceInput(double timestamp, Tessel::Optional<Tessel::AR::AccelerometerResult> acceleration,
                         Tessel::Optional<Tessel::AR::LocationResult> reading)
    : frameTimestamp(timestamp), accelerometer(acceleration) {
    if (reading.OnSome()) {
        // Refers into the by-value parameter, so it stays valid until the constructor returns.
        const Tessel::AR::LocationResult& fix = reading.Value();
        location = Tessel::Optional<Location>::CreateSome(
            Location{fix.latitude, fix.longitude, fix.altitude, fix.horizontalAccuracy, fix.verticalAccuracy});
    }
}

}  // namespace Tessel::Vela::Validation::Data
