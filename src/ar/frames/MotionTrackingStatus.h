// MotionTrackingStatus: how well the device's motion tracking follows the camera, as a frame or the AR
// session reports it. Records write it by member name ("Tracking"), so ToString and
// ParseMotionTrackingStatus are the one mapping between the values and their names.
// Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::AR {

enum class MotionTrackingStatus : std::int32_t {
    NotTracking = 0,
    Limited = 1,
    Tracking = 2,
};

// The member names, indexed by value.
inline constexpr std::array<std::string_view, 3> MotionTrackingStatusNames{"NotTracking", "Limited", "Tracking"};

// The member name of a value, or empty for a value outside the enumeration.
constexpr std::string_view NameOf(MotionTrackingStatus status) {
    const auto index = static_cast<std::int32_t>(status);
    if (index < 0 || index >= static_cast<std::int32_t>(MotionTrackingStatusNames.size())) return {};
    return MotionTrackingStatusNames[static_cast<std::size_t>(index)];
}

// The member name, e.g. "Tracking"; the decimal value for a value outside the enumeration.
inline std::string ToString(MotionTrackingStatus status) {
    const std::string_view name = NameOf(status);
    return name.empty() ? std::to_string(static_cast<std::int32_t>(status)) : std::string(name);
}

// The member of that exact (case-sensitive) name, or empty for any other text.
constexpr std::optional<MotionTrackingStatus> ParseMotionTrackingStatus(std::string_view name) {
    for (std::size_t index = 0; index < MotionTrackingStatusNames.size(); ++index) {
        if (MotionTrackingStatusNames[index] == name) return static_cast<MotionTrackingStatus>(index);
    }
    return std::nullopt;
}

}  // namespace Tessel::AR
