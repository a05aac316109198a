// ImageBuffer: the immutable pixels of one camera image, shared by every handle, recorder and
// renderer that uses it. An image read from a frame stream keeps its JPEG bytes and is decoded only
// when someone asks for pixels (once; later calls reuse the result), so playback and re-recording
// cost no decode. An image made from pixels is encoded to JPEG only when someone asks for that.
//
// Thread-safe: all members may be called from any thread at once (the lazy conversions run once).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Tessel::AR {

enum class PixelFormat { Unknown = 0, RGB888 = 3 };

class ImageBuffer {
public:
    // Largest picture decoded (pixels): 8192 x 6144, well above any camera frame.
    static constexpr std::int64_t MaxPixels = std::int64_t{8192} * 6144;

    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    // width x height pixels, 3 bytes each (R, G, B), rows top to bottom, packed.
    static std::shared_ptr<const ImageBuffer> FromRgb(int width, int height, std::vector<std::uint8_t> rgb);
    // A JPEG picture whose header says width x height; decoding is deferred.
    static std::shared_ptr<const ImageBuffer> FromJpeg(int width, int height, Bytes jpeg);

    int width() const { return imageWidth; }
    int height() const { return imageHeight; }
    PixelFormat format() const { return PixelFormat::RGB888; }

    // The RGB pixels; decodes a JPEG on first use. Throws JpegError when the JPEG is damaged, larger
    // than MaxPixels, or its size is not the one recorded.
    std::span<const std::uint8_t> Rgb() const;
    // The JPEG form; encodes the pixels on first use at the given quality.
    Bytes Jpeg(int quality = 90) const;
    // The JPEG bytes this image was made from or already encoded to, without encoding (may be null).
    Bytes ExistingJpeg() const;

private:
    ImageBuffer(int width, int height) : imageWidth(width), imageHeight(height) {}

    int imageWidth;
    int imageHeight;
    mutable std::mutex mutex;
    mutable std::vector<std::uint8_t> rgb;
    mutable bool hasRgb = false;
    mutable Bytes jpeg;
};

}  // namespace Tessel::AR
