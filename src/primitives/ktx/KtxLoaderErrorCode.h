// KtxLoaderErrorCode: the outcome of a KTX texture load. The values are fixed (0..11 are the KTX
// loader package's, 12 says that texture loading is not available in the build) and are stored as a
// 32-bit integer. Plain values.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tessel::Vela {

enum class KtxLoaderErrorCode : std::int32_t {
    Success = 0,
    UnsupportedVersion = 1,  // not a KTX 2 container (a KTX 1 file, or a later version)
    UnsupportedFormat = 2,   // a pixel format or supercompression this loader does not know
    FormatUnsupportedBySystem =
        3,                     // a valid format that the texture model cannot hold (block-compressed, 16-bit, float)
    NotSuperCompressed = 4,    // an ETC1S payload without the BasisLZ supercompression it needs
    OpenUriFailed = 5,         // the address cannot be read (missing file, HTTP failure, scheme refused)
    LoadingFailed = 6,         // the container is malformed (truncated, inconsistent sizes, bad zstd data)
    TranscodeFailed = 7,       // Basis Universal data (ETC1S/BasisLZ, UASTC): no transcoder in this build
    InvalidLayer = 8,          // the requested array layer does not exist
    InvalidLevel = 9,          // the requested mip level does not exist
    InvalidFace = 10,          // the requested cube face does not exist
    InvalidSlice = 11,         // the requested depth slice does not exist
    TesselKTXNotEnabled = 12,  // texture loading is not available (also: a result no load has set)
};

// The code's name, e.g. "InvalidLevel".
std::string_view ToString(KtxLoaderErrorCode code);

}  // namespace Tessel::Vela
