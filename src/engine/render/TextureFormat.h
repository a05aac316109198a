// Pixel formats of pictures and render targets, with their byte sizes. Plain values.
#pragma once

namespace Tessel::Engine {

enum class TextureFormat {
    R8,      // one 8-bit channel (grey)
    RGB24,   // 8-bit red, green, blue
    RGBA32,  // 8-bit red, green, blue, alpha
};

constexpr int BytesPerPixel(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8: return 1;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA32: return 4;
    }
    return 4;
}

const char* ToString(TextureFormat format);

}  // namespace Tessel::Engine
