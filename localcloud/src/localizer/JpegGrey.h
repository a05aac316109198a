// Decodes the JPEG of a localization request into 8-bit grey pixels (libjpeg-turbo), which is all the
// tag detector looks at. Any thread may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct GreyImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // rows top to bottom, Width bytes each
};

// The picture, or nothing (with the reason in `error`) for bytes that are not a whole JPEG or a picture
// of more than `maxPixels` pixels.
std::optional<GreyImage> DecodeJpegGrey(std::string_view jpeg, std::string& error, int64_t maxPixels = 4096 * 4096);

}  // namespace Tessel::Vela::LocalCloud
