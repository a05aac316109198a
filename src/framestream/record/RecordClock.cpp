#include "framestream/record/RecordClock.h"

#include <fmt/format.h>

#include <cmath>

namespace Tessel::Vela::Validation::RecordClock {

std::string Text(double seconds) {
    const auto whole = static_cast<long long>(std::max(0.0, std::trunc(seconds)));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

Engine::Color Colour(double seconds) {
    if (seconds > RedAfterSeconds) return {1, 0, 0, 1};
    if (seconds > YellowAfterSeconds) return {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    return Engine::Color::White();
}

std::filesystem::path DayFolder(const std::filesystem::path& persistentDataPath, Data::LocalTime day) {
    return persistentDataPath / "VelaStudio" / "FrameStream" / Data::FormatFileStamp(day).substr(0, 10);
}

}  // namespace Tessel::Vela::Validation::RecordClock
