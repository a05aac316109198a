// What the localize toolbar shows, as pure functions: the status indicator's colour by outcome and
// age, the pose lines, and the texture-coordinate rotation and output size with which a frame's
// picture is saved upright. Kept apart from the component so that the rules are testable and the
// per-frame work stays a few arithmetic steps. Pure; thread-safe.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "ar/frames/Pose.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "engine/render/Color.h"
#include "localize/json/OrderedDictionary.h"
#include "primitives/Optional.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <string>

namespace Tessel::Vela::Validation {

// The indicator with nothing to show: (0, 0, 0, 91/255).
Engine::Color IdleIndicatorColor();
// The indicator while a warning or an error message is shown.
Engine::Color WarningIndicatorColor();
Engine::Color ErrorIndicatorColor();

// The indicator for a result `secondsSince` old: k = 1 - min(t/5, 1) (1 for negative t), alpha =
// k * 109/255 + 91/255. Found while tracking (a status that holds and is not NotTracking) is green
// (k * 134/255, k, 0), Found otherwise orange (k, k * 134/255, 0), any other status grey (k, k, k).
Engine::Color ResultIndicatorColor(AR::VelaTrackerLocalizationStatus status, double secondsSince,
                                   const Tessel::Optional<AR::MotionTrackingStatus>& tracking);

// "((x, y, z), (qx, qy, qz, qw))": position with two decimals, rotation with five, point as separator.
std::string FormatPose(const AR::Pose& pose);

// The server's extra information as the panel shows it: the lines of the record's timing text
// (Data::TimingText) with each value in its unit — milliseconds for the timings and "delay", "px" for
// a name ending in "Px", "cm" for one ending in "Cm" (three decimals) — and counts (names ending in
// "Tags", "Corners" or "Count") as whole numbers without a unit, or with three decimals when not whole.
std::string ExtraInfoWithUnits(const Data::OrderedDictionary<double>& timings);

// The rotation of texture coordinates by -rotation degrees about the picture's centre, as the
// material's "_DisplayTransform".
glm::mat4 DisplayTransformForRotation(int rotationDegrees);
// The picture size after the rotation: width and height swap for every quarter turn (90, -90, 270...).
glm::ivec2 RotatedPictureSize(int width, int height, int rotationDegrees);

}  // namespace Tessel::Vela::Validation
