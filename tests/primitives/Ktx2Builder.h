// Builds small KTX 2 files for the loader's tests: a header, a descriptor with a colour model, an
// optional KTXorientation key and level data made from a simple pattern (or given bytes), stored
// plainly or with Zstandard supercompression.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Testing {

struct Ktx2Builder {
    std::uint32_t vkFormat = 37;  // R8G8B8A8_UNORM
    std::uint32_t typeSize = 1;
    std::uint32_t width = 4, height = 2, depth = 0, layers = 0, faces = 1, levels = 1;
    std::uint32_t scheme = 0;  // 0 none, 1 BasisLZ, 2 zstd
    std::uint32_t bytesPerPixel = 4;
    std::optional<std::uint8_t> colorModel = 1;  // KHR_DF_MODEL_RGBSDA
    std::string orientation;                     // KTXorientation value; empty: no key
    std::optional<std::vector<std::uint8_t>> identifier;
    std::optional<std::vector<std::uint8_t>> level0;  // replaces the pattern of level 0 (before compression)
    std::int64_t level0ByteLengthDelta = 0;           // shifts level 0's stored length (broken files)

    // Value of channel k of pixel (x, y) in image i (layer/face/slice order) of level l.
    static std::uint8_t Pattern(std::uint32_t level, std::uint32_t image, std::uint32_t x, std::uint32_t y,
                                std::uint32_t k) {
        return static_cast<std::uint8_t>(level * 97 + image * 50 + y * 10 + x * 3 + k);
    }

    static std::uint32_t Dim(std::uint32_t size, std::uint32_t level) {
        if (size == 0) return 0;
        return std::max<std::uint32_t>(1, size >> level);
    }

    std::vector<std::uint8_t> Image(std::uint32_t level) const {
        const std::uint32_t w = Dim(width, level), h = std::max<std::uint32_t>(1, Dim(height, level));
        const std::uint32_t d = std::max<std::uint32_t>(1, Dim(depth, level));
        const std::uint32_t images = std::max<std::uint32_t>(1, layers) * faces * d;
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < images; ++i)
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x)
                    for (std::uint32_t k = 0; k < bytesPerPixel; ++k) bytes.push_back(Pattern(level, i, x, y, k));
        return bytes;
    }

    std::vector<std::uint8_t> Build() const {
        const std::uint32_t levelEntries = std::max<std::uint32_t>(1, levels);
        std::vector<std::uint8_t> out = identifier.value_or(
            std::vector<std::uint8_t>{0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'});
        out.resize(80 + levelEntries * 24);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int b = 0; b < 4; ++b) out[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
        };
        auto put64 = [&](std::size_t at, std::uint64_t v) {
            for (int b = 0; b < 8; ++b) out[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
        };
        put32(12, vkFormat);
        put32(16, typeSize);
        put32(20, width);
        put32(24, height);
        put32(28, depth);
        put32(32, layers);
        put32(36, faces);
        put32(40, levels);
        put32(44, scheme);
        // Descriptor: total size, one basic block of 24 bytes header (colour model at +12 of the descriptor).
        if (colorModel) {
            const std::uint32_t dfdOffset = static_cast<std::uint32_t>(out.size());
            out.resize(out.size() + 28, 0);
            put32(dfdOffset, 28);
            out[dfdOffset + 12] = *colorModel;
            put32(48, dfdOffset);
            put32(52, 28);
        }
        if (!orientation.empty()) {
            const std::string entry = std::string("KTXorientation") + '\0' + orientation + '\0';
            const std::uint32_t kvdOffset = static_cast<std::uint32_t>(out.size());
            out.resize(out.size() + 4);
            put32(kvdOffset, static_cast<std::uint32_t>(entry.size()));
            out.insert(out.end(), entry.begin(), entry.end());
            while (out.size() % 4 != 0) out.push_back(0);
            put32(56, kvdOffset);
            put32(60, static_cast<std::uint32_t>(out.size() - kvdOffset));
        }
        for (std::uint32_t l = 0; l < levelEntries; ++l) {
            std::vector<std::uint8_t> raw = (l == 0 && level0) ? *level0 : Image(l);
            std::vector<std::uint8_t> stored = raw;
            if (scheme == 2) {
                stored.resize(ZSTD_compressBound(raw.size()));
                stored.resize(ZSTD_compress(stored.data(), stored.size(), raw.data(), raw.size(), 3));
            }
            while (out.size() % 16 != 0) out.push_back(0);
            const std::size_t entry = 80 + l * 24;
            put64(entry, out.size());
            put64(entry + 8, static_cast<std::uint64_t>(static_cast<std::int64_t>(stored.size()) +
                                                        (l == 0 ? level0ByteLengthDelta : 0)));
            put64(entry + 16, raw.size());
            out.insert(out.end(), stored.begin(), stored.end());
        }
        return out;
    }
};

}  // namespace Tessel::Testing
