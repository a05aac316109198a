// Color (floating point, 0..1 per channel) and Color32 (8 bits per channel): the colours of UI
// controls, materials and pictures. Plain value types.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Tessel::Engine {

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const Color32&) const = default;
};

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // Rounds each channel, clamped to 0..1, to the nearest of 256 steps.
    Color32 ToColor32() const {
        auto channel = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        return {channel(r), channel(g), channel(b), channel(a)};
    }
    static Color FromColor32(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

    bool operator==(const Color&) const = default;
};

}  // namespace Tessel::Engine
