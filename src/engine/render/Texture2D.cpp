#include "engine/render/Texture2D.h"

#include "engine/render/RenderTexture.h"

#include <spng.h>
#include <turbojpeg.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Tessel::Engine {

namespace {

// Deflate and baseline JPEG cannot expand input by much more than about 1000 times; a header that
// promises more pixels than the bytes can hold is a truncated file or a decompression bomb, and is
// refused before the pixel memory is allocated.
constexpr std::size_t maxExpansion = 1100;
constexpr std::size_t expansionAllowance = 1 << 16;

bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

bool Plausible(std::size_t inputBytes, std::size_t decodedBytes) {
    return decodedBytes <= inputBytes * maxExpansion + expansionAllowance;
}

int ClampIndex(int value, int size) { return std::clamp(value, 0, std::max(size - 1, 0)); }

struct SpngContext {
    spng_ctx* ctx;
    explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngContext() { spng_ctx_free(ctx); }
    SpngContext(const SpngContext&) = delete;
    SpngContext& operator=(const SpngContext&) = delete;
};

struct TurboJpegHandle {
    tjhandle handle = tjInitDecompress();
    ~TurboJpegHandle() {
        if (handle) tjDestroy(handle);
    }
    TurboJpegHandle() = default;
    TurboJpegHandle(const TurboJpegHandle&) = delete;
    TurboJpegHandle& operator=(const TurboJpegHandle&) = delete;
};

// Reverses the row order in place (top-first <-> bottom-first).
void FlipRows(std::vector<std::uint8_t>& bytes, std::size_t rowBytes, int rows) {
    std::vector<std::uint8_t> scratch(rowBytes);
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        auto* a = bytes.data() + static_cast<std::size_t>(top) * rowBytes;
        auto* b = bytes.data() + static_cast<std::size_t>(bottom) * rowBytes;
        std::memcpy(scratch.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, scratch.data(), rowBytes);
    }
}

struct Decoded {
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA32;
    std::vector<std::uint8_t> pixels;  // bottom row first
};

bool DecodePng(std::span<const std::uint8_t> bytes, Decoded& out, std::string* error) {
    SpngContext png(0);
    if (!png.ctx) return Fail(error, "out of memory");
    spng_set_image_limits(png.ctx, Texture2D::MaxLoadSide, Texture2D::MaxLoadSide);
    spng_set_chunk_limits(png.ctx, 1 << 24, 1 << 26);
    spng_set_crc_action(png.ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (int rc = spng_set_png_buffer(png.ctx, bytes.data(), bytes.size()); rc != 0)
        return Fail(error, fmt::format("PNG: {}", spng_strerror(rc)));
    spng_ihdr header{};
    if (int rc = spng_get_ihdr(png.ctx, &header); rc != 0)
        return Fail(error, fmt::format("PNG: {}", spng_strerror(rc)));

    spng_trns transparency{};
    const bool hasAlpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                          header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                          spng_get_trns(png.ctx, &transparency) == 0;
    const int spngFormat = hasAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t size = 0;
    if (int rc = spng_decoded_image_size(png.ctx, spngFormat, &size); rc != 0)
        return Fail(error, fmt::format("PNG: {}", spng_strerror(rc)));
    if (!Plausible(bytes.size(), size)) return Fail(error, "PNG: image data is too short for its size");

    out.width = static_cast<int>(header.width);
    out.height = static_cast<int>(header.height);
    out.format = hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
    out.pixels.resize(size);
    if (int rc = spng_decode_image(png.ctx, out.pixels.data(), size, spngFormat, SPNG_DECODE_TRNS); rc != 0)
        return Fail(error, fmt::format("PNG: {}", spng_strerror(rc)));
    FlipRows(out.pixels, size / header.height, out.height);
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, Decoded& out, std::string* error) {
    TurboJpegHandle jpeg;
    if (!jpeg.handle) return Fail(error, "JPEG: decoder unavailable");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(jpeg.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return Fail(error, fmt::format("JPEG: {}", tjGetErrorStr2(jpeg.handle)));
    if (width <= 0 || height <= 0 || width > Texture2D::MaxLoadSide || height > Texture2D::MaxLoadSide)
        return Fail(error, fmt::format("JPEG: unsupported size {} x {}", width, height));
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (!Plausible(bytes.size(), size)) return Fail(error, "JPEG: image data is too short for its size");
    out.width = width;
    out.height = height;
    out.format = TextureFormat::RGB24;
    out.pixels.resize(size);
    if (tjDecompress2(jpeg.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), out.pixels.data(), width,
                      width * 3, height, TJPF_RGB, TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING) != 0)
        return Fail(error, fmt::format("JPEG: {}", tjGetErrorStr2(jpeg.handle)));
    FlipRows(out.pixels, static_cast<std::size_t>(width) * 3, height);
    return true;
}

}  // namespace

const char* ToString(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8: return "R8";
    case TextureFormat::RGB24: return "RGB24";
    case TextureFormat::RGBA32: return "RGBA32";
    }
    return "RGBA32";
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : w(0), h(0), pixelFormat(format), mips(mipChain) {
    Reinitialize(width, height, format);
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
    w = std::max(width, 0);
    h = std::max(height, 0);
    pixelFormat = format;
    data.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * BytesPerPixel(format), 0);
    ++revision;
}

std::size_t Texture2D::Offset(int x, int y) const {
    return (static_cast<std::size_t>(ClampIndex(y, h)) * static_cast<std::size_t>(w) +
            static_cast<std::size_t>(ClampIndex(x, w))) *
           BytesPerPixel(pixelFormat);
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (w == 0 || h == 0) return {0, 0, 0, 0};
    const std::uint8_t* p = data.data() + Offset(x, y);
    switch (pixelFormat) {
    case TextureFormat::R8: return {p[0], p[0], p[0], 255};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    }
    return {};
}

Color Texture2D::GetPixel(int x, int y) const { return Color::FromColor32(GetPixel32(x, y)); }

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = data.data() + Offset(x, y);
    switch (pixelFormat) {
    case TextureFormat::R8: p[0] = c.r; break;
    case TextureFormat::RGB24: p[0] = c.r, p[1] = c.g, p[2] = c.b; break;
    case TextureFormat::RGBA32: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; break;
    }
}

std::vector<Color32> Texture2D::GetPixels32() const {
    std::vector<Color32> result;
    result.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) result.push_back(GetPixel32(x, y));
    return result;
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> result;
    for (const Color32 c : GetPixels32()) result.push_back(Color::FromColor32(c));
    return result;
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(x, y, pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x]);
    return true;
}

bool Texture2D::SetPixels(std::span<const Color> pixels) {
    std::vector<Color32> converted;
    converted.reserve(pixels.size());
    for (const Color& c : pixels) converted.push_back(c.ToColor32());
    return SetPixels32(converted);
}

bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != data.size()) return false;
    data.assign(bytes.begin(), bytes.end());
    return true;
}

bool Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
    const RenderTexture* target = RenderTexture::active();
    if (!target) return false;
    const int sx = static_cast<int>(source.x);
    const int sy = static_cast<int>(source.y);
    const int sw = static_cast<int>(source.width);
    const int sh = static_cast<int>(source.height);
    // The part of the rectangle inside both pictures, in 64 bits so that far-off rectangles cannot
    // overflow; then one row at a time.
    using Wide = long long;
    const Wide firstColumn = std::max({Wide{0}, -Wide{sx}, -Wide{destX}});
    const Wide endColumn = std::min({Wide{sw}, Wide{target->width()} - sx, Wide{w} - destX});
    const Wide firstRow = std::max({Wide{0}, -Wide{sy}, -Wide{destY}});
    const Wide endRow = std::min({Wide{sh}, Wide{target->height()} - sy, Wide{h} - destY});
    if (firstColumn >= endColumn || firstRow >= endRow) return true;
    const auto count = static_cast<std::size_t>(endColumn - firstColumn);
    const std::size_t bytes = BytesPerPixel(pixelFormat);
    for (Wide j = firstRow; j < endRow; ++j) {
        const Color32* from =
            target->pixels().data() + static_cast<std::size_t>((sy + j) * target->width() + sx + firstColumn);
        std::uint8_t* to = data.data() + static_cast<std::size_t>((destY + j) * w + destX + firstColumn) * bytes;
        switch (pixelFormat) {
        case TextureFormat::R8:
            for (std::size_t i = 0; i < count; ++i) to[i] = from[i].r;
            break;
        case TextureFormat::RGB24:
            for (std::size_t i = 0; i < count; ++i) {
                to[3 * i] = from[i].r, to[3 * i + 1] = from[i].g, to[3 * i + 2] = from[i].b;
            }
            break;
        case TextureFormat::RGBA32: std::memcpy(to, from, count * sizeof(Color32)); break;
        }
    }
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    if (w == 0 || h == 0) throw std::runtime_error("cannot encode an empty picture as PNG");
    SpngContext png(SPNG_CTX_ENCODER);
    if (!png.ctx) throw std::runtime_error("PNG encoder: out of memory");
    spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(w);
    header.height = static_cast<std::uint32_t>(h);
    header.bit_depth = 8;
    header.color_type = pixelFormat == TextureFormat::R8      ? SPNG_COLOR_TYPE_GRAYSCALE
                        : pixelFormat == TextureFormat::RGB24 ? SPNG_COLOR_TYPE_TRUECOLOR
                                                              : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(png.ctx, &header);

    std::vector<std::uint8_t> topFirst = data;
    FlipRows(topFirst, static_cast<std::size_t>(w) * BytesPerPixel(pixelFormat), h);
    if (int rc = spng_encode_image(png.ctx, topFirst.data(), topFirst.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        rc != 0)
        throw std::runtime_error(fmt::format("PNG encoder: {}", spng_strerror(rc)));
    std::size_t length = 0;
    int rc = 0;
    std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(png.ctx, &length, &rc), &std::free);
    if (!buffer || rc != 0) throw std::runtime_error(fmt::format("PNG encoder: {}", spng_strerror(rc)));
    const auto* begin = static_cast<const std::uint8_t*>(buffer.get());
    return std::vector<std::uint8_t>(begin, begin + length);
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, std::string* error) {
    static constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Decoded decoded;
    bool ok = false;
    if (bytes.size() >= 8 && std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin()))
        ok = DecodePng(bytes, decoded, error);
    else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        ok = DecodeJpeg(bytes, decoded, error);
    else
        return Fail(error, "not a PNG or JPEG image");
    if (!ok) return false;
    w = decoded.width;
    h = decoded.height;
    pixelFormat = decoded.format;
    data = std::move(decoded.pixels);
    ++revision;
    return true;
}

}  // namespace Tessel::Engine
