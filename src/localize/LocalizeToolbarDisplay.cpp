#include "localize/LocalizeToolbarDisplay.h"

#include "localize/data/TimingText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace Tessel::Vela::Validation {

namespace {
constexpr float Dim = 91.0f / 255.0f;
constexpr float Bright = 109.0f / 255.0f;
constexpr float Amber = 134.0f / 255.0f;
}  // namespace

Engine::Color IdleIndicatorColor() { return {0, 0, 0, Dim}; }
Engine::Color WarningIndicatorColor() { return {1, 1, 0, Dim}; }
Engine::Color ErrorIndicatorColor() { return {1, 0, 0, Dim}; }

Engine::Color ResultIndicatorColor(AR::VelaTrackerLocalizationStatus status, double secondsSince,
                                   const Tessel::Optional<AR::MotionTrackingStatus>& tracking) {
    const float k = secondsSince < 0 ? 1.0f : 1.0f - static_cast<float>(std::min(secondsSince / 5.0, 1.0));
    const float alpha = k * Bright + Dim;
    if (status != AR::VelaTrackerLocalizationStatus::Found) return {k, k, k, alpha};
    const bool tracked = tracking.OnSome() && tracking.Value() != AR::MotionTrackingStatus::NotTracking;
    return tracked ? Engine::Color{k * Amber, k, 0, alpha} : Engine::Color{k, k * Amber, 0, alpha};
}

std::string FormatPose(const AR::Pose& pose) {
    const glm::vec3& p = pose.position;
    const glm::quat& q = pose.rotation;
    return fmt::format("(({:.2f}, {:.2f}, {:.2f}), ({:.5f}, {:.5f}, {:.5f}, {:.5f}))", p.x, p.y, p.z, q.x, q.y, q.z,
                       q.w);
}

glm::mat4 DisplayTransformForRotation(int rotationDegrees) {
    const double theta = -rotationDegrees * std::numbers::pi / 180.0;
    // Whole quarter turns come out exact, so a rotated picture samples pixel centres, not their edges.
    const auto snap = [](double value) { return std::abs(value) < 1e-12 ? 0.0f : static_cast<float>(value); };
    const float c = snap(std::cos(theta));
    const float s = snap(std::sin(theta));
    // Rows (c, -s, 0, (1 - c + s)/2), (s, c, 0, (1 - s - c)/2), (0, 0, 1, 0), (0, 0, 0, 1): the blits
    // transform (u, v, 0, 1), so the shift that keeps the centre in place sits in the last column.
    glm::mat4 m(1.0f);
    m[0][0] = c;
    m[1][0] = -s;
    m[3][0] = (1 - c + s) / 2;
    m[0][1] = s;
    m[1][1] = c;
    m[3][1] = (1 - s - c) / 2;
    return m;
}

glm::ivec2 RotatedPictureSize(int width, int height, int rotationDegrees) {
    // Every quarter turn swaps them (270 turns the picture as -90 does): drawn into an unswapped
    // target, a turned picture would come out stretched.
    const int turn = ((rotationDegrees % 360) + 360) % 360;
    if (turn == 90 || turn == 270) return {height, width};
    return {width, height};
}

std::string ExtraInfoWithUnits(const Data::OrderedDictionary<double>& timings) {
    return Data::TimingText(timings, [](std::string_view entry, double value) {
        if (entry.ends_with("Tags") || entry.ends_with("Corners") || entry.ends_with("Count")) {
            // A count the service sends as a number of JSON: 3, not 3.000.
            if (std::isfinite(value) && value == std::round(value) && std::abs(value) < 1e15)
                return fmt::format("{:.0f}", value);
            return fmt::format("{:.3f}", value);
        }
        if (entry.ends_with("Px")) return fmt::format("{:.3f} px", value);
        if (entry.ends_with("Cm")) return fmt::format("{:.3f} cm", value);
        return fmt::format("{:.3f} ms", value);
    });
}

}  // namespace Tessel::Vela::Validation
