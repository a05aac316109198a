// GeometryType: the shape of a placed annotation node. Values are fixed (Cube 0, Point 1) because
// records and callbacks pass them on as numbers. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tessel::MapScene {

enum class GeometryType : std::int32_t {
    Cube = 0,
    Point = 1,
};

// "Cube" or "Point"; empty for a value outside the enumeration.
constexpr std::string_view NameOf(GeometryType geometry) {
    switch (geometry) {
    case GeometryType::Cube: return "Cube";
    case GeometryType::Point: return "Point";
    }
    return {};
}

}  // namespace Tessel::MapScene
