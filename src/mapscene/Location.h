// Location: a geographic position of the scene library — latitude and longitude in degrees (WGS-84
// style angles on a sphere), altitude in metres. Block roots, blocks and world-parented annotations
// are placed from these through LocationConverter. A plain value; no thread affinity.
#pragma once

#include <string>

namespace Tessel::MapScene {

struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;

    friend bool operator==(const Location&, const Location&) = default;
};

// "(latitude, longitude, altitude)" with full precision, for logs and Optional's text form.
std::string ToString(const Location& location);

}  // namespace Tessel::MapScene
