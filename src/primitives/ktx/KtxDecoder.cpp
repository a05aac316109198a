#include "primitives/ktx/KtxDecoder.h"

#include "engine/render/Texture2D.h"
#include "primitives/ktx/Ktx2Container.h"

#include <zstd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela {
namespace {

using Code = KtxLoaderErrorCode;

// How a file's pixels map to the engine: the format to create, and whether the first and third
// byte of each pixel must change places after the copy.
struct PixelLayout {
    Engine::TextureFormat format;
    bool swapRedBlue;  // B8G8R8(A8) order in the file
};

// The Vulkan formats the picture model holds directly.
std::optional<PixelLayout> SupportedLayout(std::uint32_t vkFormat) {
    // UNORM and SRGB variants share a layout because the bytes are copied as they are, with no
    // colour conversion.
    switch (vkFormat) {
    case 9:
    case 15: return PixelLayout{Engine::TextureFormat::R8, false};  // R8_UNORM, R8_SRGB
    case 23:
    case 29: return PixelLayout{Engine::TextureFormat::RGB24, false};  // R8G8B8_UNORM/SRGB
    case 30:
    case 36: return PixelLayout{Engine::TextureFormat::RGB24, true};  // B8G8R8_UNORM/SRGB
    case 37:
    case 43: return PixelLayout{Engine::TextureFormat::RGBA32, false};  // R8G8B8A8_UNORM/SRGB
    case 44:
    case 50: return PixelLayout{Engine::TextureFormat::RGBA32, true};  // B8G8R8A8_UNORM/SRGB
    default: return std::nullopt;
    }
}

// A format Vulkan defines (core formats, PVRTC, ASTC HDR, A4R4G4B4) that the picture model cannot hold.
bool KnownFormat(std::uint32_t vkFormat) {
    return (vkFormat >= 1 && vkFormat <= 184) || (vkFormat >= 1000054000u && vkFormat <= 1000054007u) ||
           (vkFormat >= 1000066000u && vkFormat <= 1000066013u) || vkFormat == 1000340000u || vkFormat == 1000340001u;
}

KtxTextureResult Fail(Code code, std::string message) {
    KtxTextureResult result;
    result.errorCode = code;
    result.message = std::move(message);
    return result;
}

// Multiplies in place unless the product would pass 64 bits; then it answers false and leaves
// value as it was. With value 2^63 and factor 2, UINT64_MAX / 2 is 2^63 - 1, so the call fails.
bool CheckedMultiply(std::uint64_t& value, std::uint64_t factor) {
    if (factor != 0 && value > UINT64_MAX / factor) return false;
    value *= factor;
    return true;
}

// What Basis Universal or an unknown payload answers; empty when the format is one to decode.
std::optional<KtxTextureResult> ClassifyFormat(const Ktx::Container& c) {
    const auto scheme = static_cast<Ktx::Supercompression>(c.supercompressionScheme);
    // Basis Universal files leave vkFormat undefined, so the colour model from the descriptor and
    // the scheme must tell what the payload is. BasisLZ is tested first: ETC1S with it needs a
    // transcoder, and only ETC1S without it reaches NotSuperCompressed.
    if (c.vkFormat == 0) {
        if (c.colorModel == Ktx::ColorModelUastc || scheme == Ktx::Supercompression::BasisLZ) {
            return Fail(Code::TranscodeFailed, "Basis Universal data needs a transcoder, which this build has not");
        }
        if (c.colorModel == Ktx::ColorModelEtc1s) {
            return Fail(Code::NotSuperCompressed, "ETC1S data without BasisLZ supercompression");
        }
        return Fail(Code::UnsupportedFormat, "vkFormat is undefined and the data is not Basis Universal");
    }
    if (scheme == Ktx::Supercompression::BasisLZ) {
        return Fail(Code::LoadingFailed, "BasisLZ supercompression with a defined vkFormat");
    }
    // Only these two schemes have a path in DecodeKtx2, which treats whatever is not Zstandard as
    // plain bytes.
    if (scheme != Ktx::Supercompression::None && scheme != Ktx::Supercompression::Zstandard) {
        return Fail(Code::UnsupportedFormat,
                    "supercompression scheme " + std::to_string(c.supercompressionScheme) + " is not supported");
    }
    // The supported formats are also inside KnownFormat's ranges, so this test has to come first.
    // Format 97 is known but not held and gives FormatUnsupportedBySystem; 185 is in no range and
    // gives UnsupportedFormat.
    if (!SupportedLayout(c.vkFormat)) {
        if (KnownFormat(c.vkFormat)) {
            return Fail(Code::FormatUnsupportedBySystem,
                        "vkFormat " + std::to_string(c.vkFormat) + " cannot be held by an 8-bit picture");
        }
        return Fail(Code::UnsupportedFormat, "vkFormat " + std::to_string(c.vkFormat) + " is unknown");
    }
    if (c.typeSize != 1)
        return Fail(Code::LoadingFailed, "typeSize " + std::to_string(c.typeSize) + " for an 8-bit format");
    return std::nullopt;
}

// Must pass before the level array is indexed or an image offset computed. faceSlice means a depth
// slice when the texture has depth and a cube face otherwise, which also decides the error code.
std::optional<KtxTextureResult> CheckIndices(const Ktx::Container& c, const KtxLoadOptions& options) {
    if (options.layer >= c.Layers()) {
        return Fail(Code::InvalidLayer, "layer " + std::to_string(options.layer) + " of " + std::to_string(c.Layers()));
    }
    if (options.mipLevel >= c.Levels()) {
        return Fail(Code::InvalidLevel,
                    "mip level " + std::to_string(options.mipLevel) + " of " + std::to_string(c.Levels()));
    }
    if (c.pixelDepth > 0) {
        // Depth shrinks with the level, so the limit does too: a depth of 8 has 2 slices at level
        // 2, and slice 2 is refused there. The level was checked above.
        const std::uint32_t depth = Ktx::LevelSize(c.pixelDepth, options.mipLevel);
        if (options.faceSlice >= depth) {
            return Fail(Code::InvalidSlice,
                        "depth slice " + std::to_string(options.faceSlice) + " of " + std::to_string(depth));
        }
    } else if (options.faceSlice >= c.faceCount) {
        return Fail(Code::InvalidFace,
                    "face " + std::to_string(options.faceSlice) + " of " + std::to_string(c.faceCount));
    }
    return std::nullopt;
}

// Decompresses the beginning of a Zstandard level up to `wanted` bytes.
bool DecompressPrefix(std::span<const std::uint8_t> compressed, std::uint64_t uncompressedLength, std::size_t wanted,
                      std::vector<std::uint8_t>& out, std::string& error) {
    const unsigned long long declared = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) {
        error = "level is not Zstandard data";
        return false;
    }
    // A Zstandard frame may leave out its content size, so an unknown size is let through; a
    // stated one must match the index.
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != uncompressedLength) {
        error = "Zstandard frame size disagrees with the level index";
        return false;
    }
    out.resize(wanted);
    ZSTD_DStream* stream = ZSTD_createDStream();
    if (stream == nullptr) {
        error = "out of memory";
        return false;
    }
    ZSTD_inBuffer in{compressed.data(), compressed.size(), 0};
    ZSTD_outBuffer dest{out.data(), out.size(), 0};
    bool ok = true;
    // Stops as soon as the buffer is full, so images stored after the wanted one are not
    // decompressed.
    while (dest.pos < dest.size) {
        // Both positions are summed because a call may take input without giving output yet; only
        // a call that moves neither is stuck.
        const std::size_t before = dest.pos + in.pos;
        const std::size_t rc = ZSTD_decompressStream(stream, &dest, &in);
        if (ZSTD_isError(rc)) {
            error = std::string("Zstandard: ") + ZSTD_getErrorName(rc);
            ok = false;
            break;
        }
        if (dest.pos + in.pos == before) {  // no progress: the input ended early
            error = "Zstandard data ends before the image";
            ok = false;
            break;
        }
    }
    // Errors inside the loop break instead of returning, so the stream is freed on success and
    // failure alike.
    ZSTD_freeDStream(stream);
    return ok;
}

}  // namespace

KtxTextureResult DecodeKtx2(std::span<const std::uint8_t> file, const KtxLoadOptions& options) {
    Ktx::ReadResult read = Ktx::ReadContainer(file);
    if (read.code != Code::Success) return Fail(read.code, std::move(read.message));
    const Ktx::Container& c = read.container;
    if (auto failed = ClassifyFormat(c)) return std::move(*failed);
    if (auto failed = CheckIndices(c, options)) return std::move(*failed);

    // ClassifyFormat came back empty, so the layout is known to exist and needs no test.
    const PixelLayout layout = *SupportedLayout(c.vkFormat);
    const std::uint32_t bpp = static_cast<std::uint32_t>(Engine::BytesPerPixel(layout.format));
    const std::uint32_t width = Ktx::LevelSize(c.pixelWidth, options.mipLevel);
    // Height and depth are 0 for textures that lack them; as factors and loop counts they must be
    // at least 1. Width needs no such step, since ReadContainer refuses 0.
    const std::uint32_t height = std::max<std::uint32_t>(1, Ktx::LevelSize(c.pixelHeight, options.mipLevel));
    const std::uint32_t depth = std::max<std::uint32_t>(1, Ktx::LevelSize(c.pixelDepth, options.mipLevel));
    if (width > static_cast<std::uint32_t>(Engine::Texture2D::MaxLoadSide) ||
        height > static_cast<std::uint32_t>(Engine::Texture2D::MaxLoadSide)) {
        return Fail(Code::LoadingFailed,
                    "image larger than " + std::to_string(Engine::Texture2D::MaxLoadSide) + " pixels a side");
    }
    // The first factor is widened so that the product is computed in 64 bits. A picture of 8192 x
    // 8192 with 4 bytes per pixel is exactly KtxMaxImageBytes and still passes.
    const std::uint64_t imageBytes = std::uint64_t{width} * height * bpp;
    if (imageBytes > KtxMaxImageBytes) return Fail(Code::LoadingFailed, "image larger than the loader accepts");

    // A level holds, in order, every layer, every face, every depth slice.
    std::uint64_t levelBytes = imageBytes;
    if (!CheckedMultiply(levelBytes, depth) || !CheckedMultiply(levelBytes, c.faceCount) ||
        !CheckedMultiply(levelBytes, c.Layers())) {
        return Fail(Code::LoadingFailed, "level size overflows");
    }
    const Ktx::Level& level = c.levels[options.mipLevel];
    // Equality proves that the image picked below ends inside the level. It also fixes the rows as
    // tightly packed: 3 pixels of 3 bytes take 9 bytes, with no padding.
    if (level.uncompressedByteLength != levelBytes) {
        return Fail(Code::LoadingFailed, "mip level " + std::to_string(options.mipLevel) + " holds " +
                                             std::to_string(level.uncompressedByteLength) + " bytes, its images " +
                                             std::to_string(levelBytes));
    }
    // Counts the images stored before the wanted one. Layer 2, face 3 of a cube array: (2 * 6 + 3)
    // * 1 + 0 = 15. Layer 1, slice 2 of a texture with depth 4: (1 * 1 + 0) * 4 + 2 = 6.
    const std::uint64_t imageIndex =
        (std::uint64_t{options.layer} * c.faceCount + (c.pixelDepth > 0 ? 0 : options.faceSlice)) * depth +
        (c.pixelDepth > 0 ? options.faceSlice : 0);
    const std::uint64_t imageOffset = imageIndex * imageBytes;

    const std::uint8_t* pixels = nullptr;
    std::vector<std::uint8_t> decompressed;
    const auto compressed =
        file.subspan(static_cast<std::size_t>(level.byteOffset), static_cast<std::size_t>(level.byteLength));
    if (c.supercompressionScheme == static_cast<std::uint32_t>(Ktx::Supercompression::Zstandard)) {
        std::string error;
        // The prefix has to reach the end of the wanted image, because a Zstandard stream can only
        // be decoded from its start. The buffer is declared outside this block so that `pixels`
        // stays valid for the row copy.
        if (!DecompressPrefix(compressed, level.uncompressedByteLength,
                              static_cast<std::size_t>(imageOffset + imageBytes), decompressed, error)) {
            return Fail(Code::LoadingFailed, std::move(error));
        }
        pixels = decompressed.data() + imageOffset;
    } else {
        pixels = compressed.data() + imageOffset;
    }

    // The chain is claimed only if the file has a level below the chosen one: with 4 levels,
    // mipLevel 2 may have it and mipLevel 3 may not.
    auto texture = std::make_shared<Engine::Texture2D>(static_cast<int>(width), static_cast<int>(height), layout.format,
                                                       options.mipChain && c.Levels() > options.mipLevel + 1);
    std::vector<std::uint8_t> upright(static_cast<std::size_t>(imageBytes));
    const std::size_t rowBytes = std::size_t{width} * bpp;
    for (std::uint32_t row = 0; row < height; ++row) {
        // With 4 rows stored top first, file row 0 lands in row 3 and file row 3 in row 0; rows
        // that already run upward keep their place.
        const std::uint32_t target = c.rowsUpward ? row : height - 1 - row;
        std::memcpy(upright.data() + target * rowBytes, pixels + std::size_t{row} * rowBytes, rowBytes);
    }
    if (layout.swapRedBlue) {
        // Works on the copy, as the input is read-only. Stepping by bpp keeps to pixel starts, so
        // 10, 20, 30, 255 becomes 30, 20, 10, 255 with alpha untouched.
        for (std::size_t at = 0; at + 2 < upright.size(); at += bpp) std::swap(upright[at], upright[at + 2]);
    }
    texture->LoadRawTextureData(upright);
    texture->Apply();
    KtxTextureResult result;
    result.texture = std::move(texture);
    result.errorCode = Code::Success;
    return result;
}

}  // namespace Tessel::Vela
