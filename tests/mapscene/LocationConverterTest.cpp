/*
 * Checks the conversion between geographic locations and scene offsets in metres, where x points
 * north, y up and z west, so east is negative z. A table of known pairs is run forwards through
 * Bearing, Distance and Offset, and backwards through Destination. Further tests cover the range
 * of bearings and longitudes, the zero offset, and round trips from offset to location and back.
 */
#include "mapscene/LocationConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Tessel::MapScene {
namespace {

// Reference values computed independently from the initial-bearing and haversine formulas on a sphere
// of radius 6378140 m (one degree of arc is 111319.543153 m on it).
struct KnownOffset {
    // Shown by SCOPED_TRACE when a check fails, since the loops run many rows through the same
    // lines.
    const char* what;
    Location reference;
    Location point;
    // In degrees clockwise from north: 0 is north, 90 east, 180 south, 270 west.
    double bearing;
    double distance;
    // Follows from the other columns: x is distance times the cosine of the bearing, z is minus
    // distance times its sine, and y is the altitude difference. For Beijing, 14.030110 m at
    // 217.49 degrees gives x = -11.13 and z = +8.54, and 48 - 50 gives y = -2.
    glm::dvec3 offset;
};

// The table is built on the first call and shared by the tests that walk it in both directions.
const std::vector<KnownOffset>& KnownOffsets() {
    static const std::vector<KnownOffset> table = {
        {"one degree north on the equator", {0, 0, 0}, {1, 0, 0}, 0.0, 111319.543153, {111319.543153, 0, 0}},
        {"one degree east is -z", {0, 0, 0}, {0, 1, 0}, 90.0, 111319.543153, {0, 0, -111319.543153}},
        {"one degree west is +z, altitude up", {0, 0, 0}, {0, -1, 5}, 270.0, 111319.543153, {0, 5, 111319.543153}},
        {"one degree south, altitude down", {0, 0, 0}, {-1, 0, -3}, 180.0, 111319.543153, {-111319.543153, -3, 0}},
        {"Shanghai, 0.001 degree north",
         {31.2304, 121.4737, 4},
         {31.2314, 121.4737, 4},
         0.0,
         111.319543,
         {111.319543, 0, 0}},
        {"Shanghai, 0.001 degree east",
         {31.2304, 121.4737, 4},
         {31.2304, 121.4747, 10},
         89.9997407597,
         95.188149,
         {0.000431, 6, -95.188149}},
        {"London to Paris",
         {51.5074, -0.1278, 0},
         {48.8566, 2.3522, 0},
         148.1156168711,
         343941.084713,
         {-292045.771575, 0, -181672.059103}},
        {"Beijing, a few metres south-west",
         {39.9042, 116.4074, 50},
         {39.9041, 116.4073, 48},
         217.4925195279,
         14.030110,
         {-11.131950, -2, 8.539536}},
        {"across the antimeridian", {0, 179.9995, 0}, {0, -179.9995, 0}, 90.0, 111.319543, {0, 0, -111.319543}},
    };
    return table;
}

TEST(LocationConverter, MatchesKnownBearingsDistancesAndOffsets) {
    for (const KnownOffset& known : KnownOffsets()) {
        SCOPED_TRACE(known.what);
        // Distances are given to the micrometre, so allow a little more than that at large distances.
        const double tolerance = 1e-6 * std::max(1.0, known.distance / 1000.0);
        EXPECT_NEAR(LocationConverter::Bearing(known.reference, known.point), known.bearing, 1e-8);
        // For London to Paris the tolerance is 343.94 times a micrometre, about 0.34 mm. Rows of a
        // kilometre or less keep one micrometre.
        EXPECT_NEAR(LocationConverter::Distance(known.reference, known.point), known.distance, tolerance);
        const glm::dvec3 offset = LocationConverter::Offset(known.reference, known.point);
        EXPECT_NEAR(offset.x, known.offset.x, tolerance);
        EXPECT_NEAR(offset.y, known.offset.y, 1e-9);
        EXPECT_NEAR(offset.z, known.offset.z, tolerance);
    }
}

TEST(LocationConverter, BearingIsNormalisedToZeroUpTo360) {
    const Location origin{10, 20, 0};
    // The point lies north and west by the same number of degrees, which is a bearing of about
    // 315. An angle left in the range -180 to 180 would come out near -45 and fail.
    const double northWest = LocationConverter::Bearing(origin, {10.001, 19.999, 0});
    EXPECT_GT(northWest, 270.0);
    EXPECT_LT(northWest, 360.0);
    // Two equal points have no direction between them, and the answer is fixed at exactly 0.
    EXPECT_EQ(LocationConverter::Bearing(origin, origin), 0.0);
}

TEST(LocationConverter, OffsetOfTheReferenceItselfIsZero) {
    const Location here{31.2304, 121.4737, 4};
    const glm::dvec3 offset = LocationConverter::Offset(here, here);
    EXPECT_EQ(offset, glm::dvec3(0.0));
    // Exact comparison on purpose: a zero offset must give back the same location without
    // rounding.
    EXPECT_EQ(LocationConverter::Destination(here, glm::dvec3(0.0)), here);
}

TEST(LocationConverter, DestinationReversesEveryKnownOffset) {
    for (const KnownOffset& known : KnownOffsets()) {
        SCOPED_TRACE(known.what);
        const Location reached = LocationConverter::Destination(known.reference, known.offset);
        // A difference of 1e-9 degree is about 0.1 mm on the ground.
        EXPECT_NEAR(reached.latitude, known.point.latitude, 1e-9);
        EXPECT_NEAR(reached.longitude, known.point.longitude, 1e-9);
        EXPECT_NEAR(reached.altitude, known.point.altitude, 1e-9);
    }
}

TEST(LocationConverter, RoundTripsSceneOffsetsInEveryDirection) {
    // Covers both hemispheres and both signs of longitude. The last reference is 0.00001 degree
    // short of the antimeridian, about 1.1 m, so the offsets with a larger eastward part cross it.
    const std::vector<Location> references = {
        {0, 0, 0}, {31.2304, 121.4737, 4}, {-33.8688, 151.2093, 58}, {64.1466, -21.9426, 0}, {0, 179.99999, 0}};
    const std::vector<glm::dvec3> offsets = {{12.5, 0, 0},    {0, 3, -40},      {-250, -1.5, 250},
                                             {1000, 0, 1000}, {-0.01, 0, 0.02}, {50000, 20, -30000}};
    for (const Location& reference : references) {
        for (const glm::dvec3& offset : offsets) {
            const Location reached = LocationConverter::Destination(reference, offset);
            // Comparing offsets rather than longitudes lets the check hold where the reached
            // longitude has wrapped to the other sign.
            const glm::dvec3 back = LocationConverter::Offset(reference, reached);
            EXPECT_NEAR(back.x, offset.x, 1e-6) << reference.latitude << "," << reference.longitude;
            EXPECT_NEAR(back.y, offset.y, 1e-9);
            EXPECT_NEAR(back.z, offset.z, 1e-6) << reference.latitude << "," << reference.longitude;
        }
    }
}

TEST(LocationConverter, DestinationKeepsLongitudeInRange) {
    // The offset is 0.001 degree east, so the plain sum would be 180.0005. It must be wrapped to
    // -179.9995.
    const Location reached = LocationConverter::Destination({0, 179.9995, 0}, {0, 0, -111.319543});
    EXPECT_NEAR(reached.longitude, -179.9995, 1e-9);
}

}  // namespace
}  // namespace Tessel::MapScene
