// Feeds arbitrary bytes to the KTX 2 decoder, with the load arguments taken from the first bytes: it
// must answer an error code or a picture of the size it claims, never crash or read past the input.
#include "engine/render/Texture2D.h"
#include "primitives/ktx/KtxDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Tessel::Vela;
    if (size < 1) return 0;
    KtxLoadOptions options;
    options.layer = data[0] & 1;
    options.faceSlice = (data[0] >> 1) & 3;
    options.mipLevel = (data[0] >> 3) & 3;
    options.mipChain = (data[0] >> 5) & 1;
    options.linear = (data[0] >> 6) & 1;
    const KtxTextureResult result = DecodeKtx2(std::span(data + 1, size - 1), options);
    if (result.errorCode == KtxLoaderErrorCode::Success) {
        if (!result.texture || !result.message.empty()) std::abort();
        const std::size_t expected = static_cast<std::size_t>(result.texture->width()) *
                                     static_cast<std::size_t>(result.texture->height()) *
                                     static_cast<std::size_t>(Tessel::Engine::BytesPerPixel(result.texture->format()));
        if (result.texture->GetRawTextureData().size() != expected) std::abort();
    } else if (result.texture || result.message.empty()) {
        std::abort();
    }
    return 0;
}
