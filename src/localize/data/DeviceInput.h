// DeviceInput: the sensor readings that belong to one camera frame — its timestamp, and the device
// location and accelerometer reading when they were available. Part of result records and one entry
// per frame of frame-stream sidecars. A plain record; the owner of the record owns it. No thread
// affinity.
#pragma once

#include "ar/sensors/AccelerometerResult.h"
#include "ar/sensors/LocationResult.h"
#include "base/FieldBinding.h"
#include "primitives/Optional.h"

namespace Tessel::Vela::Validation::Data {

struct DeviceInput {
    // The device location of a frame (not the scene library's geographic location).
    struct Location {
        double latitude = 0;
        double longitude = 0;
        double altitude = 0;
        double horizontalAccuracy = 0;
        double verticalAccuracy = 0;

        template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
            visit("latitude", self.latitude);
            visit("longitude", self.longitude);
            visit("altitude", self.altitude);
            visit("horizontalAccuracy", self.horizontalAccuracy);
            visit("verticalAccuracy", self.verticalAccuracy);
        }

        bool operator==(const Location&) const = default;
    };

    double frameTimestamp = 0;
    Tessel::Optional<Location> location;
    Tessel::Optional<Tessel::AR::AccelerometerResult> accelerometer;

    // Empty record, for reading.
    DeviceInput() = default;
    // Copies the timestamp and the accelerometer reading as they are; a location reading becomes a
    // Location of its latitude, longitude, altitude and accuracies.
    DeviceInput(double frameTimestamp, Tessel::Optional<Tessel::AR::AccelerometerResult> accelerometer,
                Tessel::Optional<Tessel::AR::LocationResult> location);

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("frameTimestamp", self.frameTimestamp);
        visit("location", self.location);
        visit("accelerometer", self.accelerometer);
    }

    bool operator==(const DeviceInput&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data

// The accelerometer reading is the AR layer's value; its record form is x, y, z, timestamp.
template <> struct Tessel::Vela::FieldList<Tessel::AR::AccelerometerResult> {
    template <class Self, class Visitor> static void Visit(Self& self, Visitor& visit) {
        visit("x", self.x);
        visit("y", self.y);
        visit("z", self.z);
        visit("timestamp", self.timestamp);
    }
};
