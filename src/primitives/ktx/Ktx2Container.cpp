/*
 * Reads the front of a KTX 2 file into a Container: header fields, level index, colour model and
 * row orientation, never the pixels themselves. ReadContainer goes strictly front to back, proving
 * that a range lies in the file before U32, U64 or a subspan touches it, because those readers
 * check nothing. The first rule broken ends the read through Fail, with a code and a message.
 * DecodeKtx2 relies on these checks when it later takes a level's bytes, so a check removed here
 * becomes an out-of-range read there.
 */
#include "primitives/ktx/Ktx2Container.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace Tessel::Vela::Ktx {
namespace {

constexpr std::array<std::uint8_t, 12> Identifier{0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
constexpr std::size_t HeaderSize = 80;
constexpr std::size_t LevelEntrySize = 24;
constexpr std::uint32_t MaxLevels = 32;

// Builds a little-endian value byte by byte, so neither alignment nor the host's byte order
// matters: 01 02 00 00 gives 1 + 2 * 256 = 513. The caller must know that at + 4 bytes exist.
std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint64_t U64(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint64_t>(U32(bytes, at)) | static_cast<std::uint64_t>(U32(bytes, at + 4)) << 32;
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    // Subtracts instead of adding, since offset + length can wrap round: an offset just below 2^64
    // with length 8 would give a small sum and seem to fit.
    return offset <= size && length <= size - offset;
}

ReadResult Fail(KtxLoaderErrorCode code, std::string message) {
    ReadResult result;
    result.code = code;
    result.message = std::move(message);
    return result;
}

// Walks the key/value data for "KTXorientation"; its second letter 'u' means rows run upward.
bool OrientationIsUpward(std::span<const std::uint8_t> kvd) {
    std::size_t at = 0;
    while (at + 4 <= kvd.size()) {
        const std::uint32_t length = U32(kvd, at);
        at += 4;
        // `at` is at most kvd.size() here, as the loop condition covered the four length bytes, so
        // the subtraction cannot wrap.
        if (length > kvd.size() - at) break;
        const std::string_view entry(reinterpret_cast<const char*>(kvd.data() + at), length);
        const auto nul = entry.find('\0');
        if (nul != std::string_view::npos && entry.substr(0, nul) == "KTXorientation") {
            // The value may still carry its closing NUL, so single letters are compared, not the
            // whole text: "ru" answers true, "rd" false, and a lone "r" false.
            const std::string_view value = entry.substr(nul + 1);
            return value.size() >= 2 && value[1] == 'u';
        }
        // The stored length leaves out the padding to four bytes: an entry of 18 bytes takes (18 +
        // 3) & ~3 = 20. The step may pass the end, which the loop condition catches.
        at += (static_cast<std::size_t>(length) + 3) & ~std::size_t{3};
    }
    return false;
}

}  // namespace

std::uint32_t LevelSize(std::uint32_t size, std::uint32_t level) {
    // An absent dimension stays 0 at each level instead of becoming 1; callers that need a count
    // raise it themselves.
    if (size == 0) return 0;
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. A side of 5 gives 5, 2,
    // 1 and then stays at 1.
    return level >= 32 ? 1 : std::max<std::uint32_t>(1, size >> level);
}

ReadResult ReadContainer(std::span<const std::uint8_t> file) {
    using Code = KtxLoaderErrorCode;
    // KTX versions share the first five bytes and differ in the two after them, so a match of only
    // five means another KTX version, not foreign data.
    if (file.size() < Identifier.size() || std::memcmp(file.data(), Identifier.data(), 5) != 0) {
        return Fail(Code::LoadingFailed, "not a KTX file (identifier missing)");
    }
    if (std::memcmp(file.data(), Identifier.data(), Identifier.size()) != 0) {
        const std::string version(reinterpret_cast<const char*>(file.data() + 5), 2);
        return Fail(Code::UnsupportedVersion, "KTX version \"" + version + "\" is not 2.0");
    }
    // The fields below end at byte 72 + 8 = 80, so this one test covers all the fixed reads.
    if (file.size() < HeaderSize) return Fail(Code::LoadingFailed, "header cut short");

    ReadResult result;
    Container& c = result.container;
    c.vkFormat = U32(file, 12);
    c.typeSize = U32(file, 16);
    c.pixelWidth = U32(file, 20);
    c.pixelHeight = U32(file, 24);
    c.pixelDepth = U32(file, 28);
    c.layerCount = U32(file, 32);
    c.faceCount = U32(file, 36);
    c.levelCount = U32(file, 40);
    c.supercompressionScheme = U32(file, 44);
    const std::uint32_t dfdOffset = U32(file, 48);
    const std::uint32_t dfdLength = U32(file, 52);
    const std::uint32_t kvdOffset = U32(file, 56);
    const std::uint32_t kvdLength = U32(file, 60);
    const std::uint64_t sgdOffset = U64(file, 64);
    const std::uint64_t sgdLength = U64(file, 72);

    if (c.pixelWidth == 0) return Fail(Code::LoadingFailed, "pixelWidth is 0");
    if (c.pixelHeight == 0 && c.pixelDepth != 0) return Fail(Code::LoadingFailed, "a 3D texture without height");
    if (c.faceCount != 1 && c.faceCount != 6) {
        return Fail(Code::LoadingFailed, "faceCount " + std::to_string(c.faceCount) + " is neither 1 nor 6");
    }
    // A cube without height fails here too, because pixelWidth is known not to be 0.
    if (c.faceCount == 6 && (c.pixelWidth != c.pixelHeight || c.pixelDepth != 0)) {
        return Fail(Code::LoadingFailed, "cube faces must be square and two-dimensional");
    }
    const std::uint32_t largest = std::max({c.pixelWidth, c.pixelHeight, c.pixelDepth});
    // The bit width counts the halvings down to 1: 256 gives 9 levels, 5 gives 3 (5, 2, 1).
    const std::uint32_t possibleLevels = static_cast<std::uint32_t>(std::bit_width(largest));
    if (c.levelCount > std::min(MaxLevels, possibleLevels)) {
        return Fail(Code::LoadingFailed, "levelCount " + std::to_string(c.levelCount) + " exceeds the " +
                                             std::to_string(possibleLevels) + " levels of the base size");
    }

    const std::uint64_t size = file.size();
    const std::uint32_t levels = c.Levels();
    if (!Fits(HeaderSize, static_cast<std::uint64_t>(levels) * LevelEntrySize, size)) {
        return Fail(Code::LoadingFailed, "level index cut short");
    }
    // Offsets are checked only for regions with a length, so a region of length 0 must not be read
    // through its offset.
    if (dfdLength != 0 && !Fits(dfdOffset, dfdLength, size))
        return Fail(Code::LoadingFailed, "descriptor outside the file");
    if (kvdLength != 0 && !Fits(kvdOffset, kvdLength, size))
        return Fail(Code::LoadingFailed, "key/value data outside the file");
    if (sgdLength != 0 && !Fits(sgdOffset, sgdLength, size)) {
        return Fail(Code::LoadingFailed, "supercompression data outside the file");
    }

    c.levels.resize(levels);
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::size_t at = HeaderSize + static_cast<std::size_t>(i) * LevelEntrySize;
        Level& level = c.levels[i];
        level.byteOffset = U64(file, at);
        level.byteLength = U64(file, at + 8);
        level.uncompressedByteLength = U64(file, at + 16);
        // This lets the decoder cut the level out of the file without a check of its own.
        if (!Fits(level.byteOffset, level.byteLength, size)) {
            return Fail(Code::LoadingFailed, "mip level " + std::to_string(i) + " lies outside the file");
        }
        // Plain levels must have equal sizes, because the decoder bounds its reads by the
        // uncompressed size but takes the bytes straight from the file.
        if (c.supercompressionScheme == static_cast<std::uint32_t>(Supercompression::None) &&
            level.byteLength != level.uncompressedByteLength) {
            return Fail(Code::LoadingFailed,
                        "mip level " + std::to_string(i) + " sizes disagree without supercompression");
        }
    }

    // Descriptor: total size, then the first block's vendor/type, version/size, and the colour model.
    if (dfdLength >= 16) c.colorModel = file[dfdOffset + 12];
    if (kvdLength != 0) c.rowsUpward = OrientationIsUpward(file.subspan(kvdOffset, kvdLength));
    return result;
}

}  // namespace Tessel::Vela::Ktx
