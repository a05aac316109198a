// VelaTrackerLocalizationStatus: the outcome of one cloud localization request, as the Vela tracker
// reports it with each answer. Result records write it by member name ("Found"), so ToString and
// ParseVelaTrackerLocalizationStatus are the one mapping between the values and their names.
// Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::AR {

enum class VelaTrackerLocalizationStatus : std::int32_t {
    UnknownError = 0,
    Found = 1,
    NotFound = 2,
    RequestTimeout = 3,
    RequestIntervalTooLow = 4,
    QpsLimitExceeded = 5,
    WakingUp = 6,
};

// The member names, indexed by value.
inline constexpr std::array<std::string_view, 7> VelaTrackerLocalizationStatusNames{
    "UnknownError", "Found", "NotFound", "RequestTimeout", "RequestIntervalTooLow", "QpsLimitExceeded", "WakingUp"};

// The member name of a value, or empty for a value outside the enumeration.
constexpr std::string_view NameOf(VelaTrackerLocalizationStatus status) {
    const auto index = static_cast<std::int32_t>(status);
    if (index < 0 || index >= static_cast<std::int32_t>(VelaTrackerLocalizationStatusNames.size())) return {};
    return VelaTrackerLocalizationStatusNames[static_cast<std::size_t>(index)];
}

// The member name, e.g. "Found"; the decimal value for a value outside the enumeration.
inline std::string ToString(VelaTrackerLocalizationStatus status) {
    const std::string_view name = NameOf(status);
    return name.empty() ? std::to_string(static_cast<std::int32_t>(status)) : std::string(name);
}

// The member of that exact (case-sensitive) name, or empty for any other text.
constexpr std::optional<VelaTrackerLocalizationStatus> ParseVelaTrackerLocalizationStatus(std::string_view name) {
    for (std::size_t index = 0; index < VelaTrackerLocalizationStatusNames.size(); ++index) {
        if (VelaTrackerLocalizationStatusNames[index] == name) {
            return static_cast<VelaTrackerLocalizationStatus>(index);
        }
    }
    return std::nullopt;
}

}  // namespace Tessel::AR
