/*
 * Turns pairs of positions into metric scene vectors and back with spherical trigonometry in
 * double precision. Offset joins Bearing and Distance into a polar form and splits it along the
 * scene axes; Destination recovers the same polar form from a vector and walks the great circle
 * from the reference. Angles enter and leave the public functions in degrees and are radians in
 * between.
 */
#include "mapscene/LocationConverter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tessel::MapScene {

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;
constexpr double RadiansToDegrees = 180.0 / std::numbers::pi;

}  // namespace

std::string ToString(const Location& location) {
    return fmt::format("({}, {}, {})", location.latitude, location.longitude, location.altitude);
}

double LocationConverter::Bearing(const Location& from, const Location& to) {
    const double phiFrom = from.latitude * DegreesToRadians;
    const double phiTo = to.latitude * DegreesToRadians;
    const double deltaLambda = (to.longitude - from.longitude) * DegreesToRadians;
    const double y = std::sin(deltaLambda) * std::cos(phiTo);
    const double x = std::cos(phiFrom) * std::sin(phiTo) - std::sin(phiFrom) * std::cos(phiTo) * std::cos(deltaLambda);
    // atan2 answers in -180 to 180 degrees, so the turn added before the remainder lifts the
    // negative half: due west along the equator comes out as -90 and leaves as 270.
    return std::fmod(std::atan2(y, x) * RadiansToDegrees + 360.0, 360.0);
}

double LocationConverter::Distance(const Location& from, const Location& to) {
    const double phiFrom = from.latitude * DegreesToRadians;
    const double phiTo = to.latitude * DegreesToRadians;
    const double halfDeltaPhi = (phiTo - phiFrom) / 2.0;
    const double halfDeltaLambda = (to.longitude - from.longitude) * DegreesToRadians / 2.0;
    const double a = std::sin(halfDeltaPhi) * std::sin(halfDeltaPhi) +
                     std::cos(phiTo) * std::cos(phiFrom) * std::sin(halfDeltaLambda) * std::sin(halfDeltaLambda);
    // The angle between the points times the radius; one degree of latitude gives about 111.3 km.
    return 2.0 * EarthRadius * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

glm::dvec3 LocationConverter::Offset(const Location& reference, const Location& point) {
    const double bearing = Bearing(reference, point) * DegreesToRadians;
    const double distance = Distance(reference, point);
    return {distance * std::cos(bearing), point.altitude - reference.altitude, -distance * std::sin(bearing)};
}

Location LocationConverter::Destination(const Location& reference, const glm::dvec3& offset) {
    const double distance = std::hypot(offset.x, offset.z);
    Location result{reference.latitude, reference.longitude, reference.altitude + offset.y};
    // A purely vertical offset has no bearing, and returning here keeps latitude and longitude bit
    // for bit.
    if (distance == 0.0) return result;
    // x = d·cos b and z = −d·sin b, so b = atan2(−z, x).
    const double bearing = std::atan2(-offset.z, offset.x);
    const double delta = distance / EarthRadius;
    const double phi = reference.latitude * DegreesToRadians;
    const double lambda = reference.longitude * DegreesToRadians;
    const double sinPhi2 = std::sin(phi) * std::cos(delta) + std::cos(phi) * std::sin(delta) * std::cos(bearing);
    // Rounding can push the sine just past 1 near a pole, where asin would give NaN.
    const double phi2 = std::asin(std::clamp(sinPhi2, -1.0, 1.0));
    const double lambda2 = lambda + std::atan2(std::sin(bearing) * std::sin(delta) * std::cos(phi),
                                               std::cos(delta) - std::sin(phi) * sinPhi2);
    result.latitude = phi2 * RadiansToDegrees;
    // Wraps across the date line: 190 becomes 730, then 10, then -170.
    result.longitude = std::fmod(lambda2 * RadiansToDegrees + 540.0, 360.0) - 180.0;
    return result;
}

}  // namespace Tessel::MapScene
