#include "ar/frames/JpegCodec.h"

#include <turbojpeg.h>

#include <fmt/format.h>

#include <memory>

namespace Tessel::AR {

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using CodecHandle = std::unique_ptr<void, HandleCloser>;

tjhandle Compressor() {
    thread_local CodecHandle handle(tjInitCompress());
    if (!handle) throw JpegError("JPEG compressor could not be created");
    return handle.get();
}

tjhandle Decompressor() {
    thread_local CodecHandle handle(tjInitDecompress());
    if (!handle) throw JpegError("JPEG decompressor could not be created");
    return handle.get();
}

std::string LastError(tjhandle handle) { return tjGetErrorStr2(handle); }

}  // namespace

std::vector<std::uint8_t> JpegCodec::EncodeRgb(std::span<const std::uint8_t> rgb, int width, int height, int quality) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        throw JpegError(fmt::format("JPEG encode: {} bytes do not hold {}x{} RGB pixels", rgb.size(), width, height));
    }
    tjhandle handle = Compressor();
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const int status = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &output, &outputSize, TJSAMP_420,
                                   quality, TJFLAG_FASTDCT);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(output, [](unsigned char* p) { tjFree(p); });
    if (status != 0) throw JpegError("JPEG encode failed: " + LastError(handle));
    return std::vector<std::uint8_t>(output, output + outputSize);
}

JpegSize JpegCodec::ReadSize(std::span<const std::uint8_t> jpeg) {
    tjhandle handle = Decompressor();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (jpeg.empty() || tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                                            &height, &subsampling, &colorspace) != 0) {
        throw JpegError("not a JPEG image: " + (jpeg.empty() ? std::string("no data") : LastError(handle)));
    }
    return {width, height};
}

std::vector<std::uint8_t> JpegCodec::DecodeRgb(std::span<const std::uint8_t> jpeg, JpegSize& size,
                                               std::int64_t maxPixels) {
    size = ReadSize(jpeg);
    if (size.width <= 0 || size.height <= 0 || std::int64_t{size.width} * size.height > maxPixels) {
        throw JpegError(fmt::format("JPEG image of {}x{} pixels is too large", size.width, size.height));
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
    tjhandle handle = Decompressor();
    if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(), size.width, 0,
                      size.height, TJPF_RGB, TJFLAG_FASTDCT | TJFLAG_STOPONWARNING) != 0) {
        throw JpegError("JPEG decode failed: " + LastError(handle));
    }
    return rgb;
}

}  // namespace Tessel::AR
