// LocationConverter: conversions between geographic locations and scene offsets on a sphere of radius
// 6378140 m. The scene's axes at a reference location are x north, y up and z west, so a point 10 m
// east of the reference lies at (0, 0, -10).
//
// Offset(reference, point) uses the initial great-circle bearing and the haversine distance;
// Destination(reference, offset) is its inverse (the destination point reached along the great circle
// with that bearing and distance), with the altitude changed by offset.y. Both are exact inverses up
// to rounding for offsets well below the Earth's half circumference.
// Pure functions; thread-safe.
#pragma once

#include "mapscene/Location.h"

#include <glm/glm.hpp>

namespace Tessel::MapScene {

class LocationConverter {
public:
    static constexpr double EarthRadius = 6378140.0;  // metres

    // Initial bearing from `from` to `to`, degrees clockwise from north in [0, 360).
    static double Bearing(const Location& from, const Location& to);
    // Great-circle (haversine) distance in metres; altitudes are ignored.
    static double Distance(const Location& from, const Location& to);
    // The scene vector from `reference` to `point`: (d·cos b, Δaltitude, −d·sin b).
    static glm::dvec3 Offset(const Location& reference, const Location& point);
    // The location reached from `reference` by the scene vector `offset`; longitude in [-180, 180).
    static Location Destination(const Location& reference, const glm::dvec3& offset);
};

}  // namespace Tessel::MapScene
