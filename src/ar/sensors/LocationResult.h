// LocationResult: one geographic fix of the device — latitude and longitude in degrees, altitude in
// metres, horizontal and vertical accuracy in metres — with a mark for each of the last three saying
// whether the source supplied it. A plain value; location sources hand out copies. Thread affinity: none.
#pragma once

namespace Tessel::AR {

struct LocationResult {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    bool hasAltitude = false;
    bool hasHorizontalAccuracy = false;
    bool hasVerticalAccuracy = false;

    bool operator==(const LocationResult&) const = default;
};

}  // namespace Tessel::AR
