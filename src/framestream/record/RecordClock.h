// RecordClock: how recordings are timed and filed — the clock text and colour of the record toolbar
// and the folder of the day that recordings go to. Pure functions; thread-safe.
#pragma once

#include "engine/render/Color.h"
#include "localize/data/LocalTimeStamp.h"

#include <filesystem>
#include <string>

namespace Tessel::Vela::Validation::RecordClock {

inline constexpr double YellowAfterSeconds = 480;  // 8 minutes
inline constexpr double RedAfterSeconds = 600;     // 10 minutes

// "{0:00}:{1:00}" of whole minutes and the remaining whole seconds ("08:01"; "100:00" past 99 minutes).
std::string Text(double seconds);
// White, then yellow (1, 235/255, 4/255) above 480 s, then red above 600 s.
Engine::Color Colour(double seconds);

// <data folder>/VelaStudio/FrameStream/<yyyy-MM-dd of `day`>.
std::filesystem::path DayFolder(const std::filesystem::path& persistentDataPath, Data::LocalTime day);

}  // namespace Tessel::Vela::Validation::RecordClock
