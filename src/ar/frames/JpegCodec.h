// JpegCodec: JPEG compression of camera images (RGB, 8 bits per channel, rows top to bottom) through
// libjpeg-turbo. Frame-stream files keep their images in this form. Each thread uses its own codec
// state, so any thread may call these functions at the same time.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::AR {

// A JPEG could not be made or read; what() says why.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JpegSize {
    int width = 0;
    int height = 0;
};

class JpegCodec {
public:
    // Compresses width x height RGB pixels (3 bytes each, rows packed) at the given quality (1..100).
    // Throws JpegError for a size that does not match the buffer or a codec failure.
    static std::vector<std::uint8_t> EncodeRgb(std::span<const std::uint8_t> rgb, int width, int height, int quality);
    // Reads the picture size from the JPEG header without decoding. Throws JpegError.
    static JpegSize ReadSize(std::span<const std::uint8_t> jpeg);
    // Decodes into RGB (3 bytes per pixel, rows packed). Throws JpegError for data that is not a
    // whole JPEG or a picture larger than maxPixels.
    static std::vector<std::uint8_t> DecodeRgb(std::span<const std::uint8_t> jpeg, JpegSize& size,
                                               std::int64_t maxPixels = std::int64_t{16384} * 16384);
};

}  // namespace Tessel::AR
