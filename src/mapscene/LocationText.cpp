#include "mapscene/LocationText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Tessel::MapScene {

std::optional<Location> ParseLocationText(std::string_view text, AltitudeIs altitude) {
    double values[3] = {0, 0, 0};
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        if (count == 3) return std::nullopt;
        const auto [next, error] = std::from_chars(at, end, values[count]);
        if (error != std::errc() || next == at || !std::isfinite(values[count])) return std::nullopt;
        ++count;
        at = next;
        if (at == end) break;
        if (*at != ',') return std::nullopt;
        ++at;
    }
    const std::size_t least = altitude == AltitudeIs::Required ? 3 : 2;
    if (count < least || values[0] < -90 || values[0] > 90 || values[1] < -180 || values[1] > 180) return std::nullopt;
    return Location{values[0], values[1], values[2]};
}

}  // namespace Tessel::MapScene
