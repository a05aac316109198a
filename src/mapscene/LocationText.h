// The "LAT,LON,ALT" text of the command line: latitude and longitude in degrees, altitude in metres,
// separated by commas with nothing else in between. Each is a finite decimal number (no sign '+', no
// spaces); latitude in [-90, 90], longitude in [-180, 180]. Whether the altitude may be left out is
// the caller's: a fix of the location service may (altitude 0), a block root's location may not.
// Numbers are read as doubles, so a latitude keeps the precision of what was typed.
#pragma once

#include "mapscene/Location.h"

#include <optional>
#include <string_view>

namespace Tessel::MapScene {

enum class AltitudeIs { Required, Optional };

// The location, or nothing when the text is not of that form.
std::optional<Location> ParseLocationText(std::string_view text, AltitudeIs altitude);

}  // namespace Tessel::MapScene
