#include "ar/frames/ImageBuffer.h"

#include "ar/frames/JpegCodec.h"

#include <fmt/format.h>

namespace Tessel::AR {

std::shared_ptr<const ImageBuffer> ImageBuffer::FromRgb(int width, int height, std::vector<std::uint8_t> pixels) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        throw std::invalid_argument(fmt::format("{} bytes are not {}x{} RGB pixels", pixels.size(), width, height));
    }
    auto buffer = std::shared_ptr<ImageBuffer>(new ImageBuffer(width, height));
    buffer->rgb = std::move(pixels);
    buffer->hasRgb = true;
    return buffer;
}

std::shared_ptr<const ImageBuffer> ImageBuffer::FromJpeg(int width, int height, Bytes jpegBytes) {
    if (width <= 0 || height <= 0 || !jpegBytes) {
        throw std::invalid_argument(fmt::format("a JPEG image of {}x{} needs its bytes", width, height));
    }
    auto buffer = std::shared_ptr<ImageBuffer>(new ImageBuffer(width, height));
    buffer->jpeg = std::move(jpegBytes);
    return buffer;
}

std::span<const std::uint8_t> ImageBuffer::Rgb() const {
    std::lock_guard lock(mutex);
    if (!hasRgb) {
        // Check the picture's own size before allocating for it: a damaged or hostile file may claim
        // a huge picture in a few bytes.
        const JpegSize claimed = JpegCodec::ReadSize(*jpeg);
        if (claimed.width != imageWidth || claimed.height != imageHeight) {
            throw JpegError(fmt::format("JPEG image is {}x{}, the frame says {}x{}", claimed.width, claimed.height,
                                        imageWidth, imageHeight));
        }
        JpegSize size;
        std::vector<std::uint8_t> decoded = JpegCodec::DecodeRgb(*jpeg, size, MaxPixels);
        rgb = std::move(decoded);
        hasRgb = true;
    }
    return rgb;
}

ImageBuffer::Bytes ImageBuffer::Jpeg(int quality) const {
    {
        std::lock_guard lock(mutex);
        if (jpeg) return jpeg;
    }
    // Without a JPEG the image was made from pixels, which never change again: encode them without
    // holding the lock, so that a reader of the pixels on another thread is not kept waiting.
    auto encoded =
        std::make_shared<const std::vector<std::uint8_t>>(JpegCodec::EncodeRgb(rgb, imageWidth, imageHeight, quality));
    std::lock_guard lock(mutex);
    if (!jpeg) jpeg = std::move(encoded);
    return jpeg;
}

ImageBuffer::Bytes ImageBuffer::ExistingJpeg() const {
    std::lock_guard lock(mutex);
    return jpeg;
}

}  // namespace Tessel::AR
