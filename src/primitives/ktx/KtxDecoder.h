// KtxDecoder: turns the bytes of a KTX 2 file into one 2D picture — the image of one array layer and
// one cube face or depth slice, at one mip level. Supports the 8-bit uncompressed formats the engine's
// pictures hold (R8, R8G8B8, B8G8R8, R8G8B8A8, B8G8R8A8; UNORM and SRGB) stored plainly or with
// Zstandard supercompression. Basis Universal data (BasisLZ/ETC1S, UASTC) answers TranscodeFailed:
// there is no transcoder in this build. Rows are turned so that the picture is upright (the engine
// keeps the bottom row first; KTX files keep the top row first unless KTXorientation says "u").
//
// The engine's pictures carry neither a colour space nor mip levels: `linear` is accepted and does not
// change the pixels, and with `mipChain` the picture is marked as having a chain, holding only
// `mipLevel` itself.
//
// Every failure is a result, never an exception: decoding outside input is this function's job.
// Pure; thread-safe.
#pragma once

#include "primitives/ktx/KtxTextureResult.h"

#include <cstdint>
#include <span>

namespace Tessel::Vela {

struct KtxLoadOptions {
    bool linear = false;          // true: linear colour space; false: sRGB
    std::uint32_t layer = 0;      // array layer
    std::uint32_t faceSlice = 0;  // cube face or depth slice
    std::uint32_t mipLevel = 0;   // first mip level
    bool mipChain = true;         // import the chain from mipLevel down
};

// Largest picture the decoder makes, in bytes (guards against decompression bombs).
inline constexpr std::uint64_t KtxMaxImageBytes = 256ull << 20;

KtxTextureResult DecodeKtx2(std::span<const std::uint8_t> file, const KtxLoadOptions& options);

}  // namespace Tessel::Vela
