// KtxDelegate: the texture-loading adapter of the maker's libraries. It holds one KTX loader, made
// with the delegate, and hands every load to it unchanged (see primitives/ktx/KtxLoader.h for the
// addresses it reads and primitives/ktx/KtxDecoder.h for the formats it decodes).
// Thread affinity: main thread.
#pragma once

#include "primitives/ktx/KtxLoader.h"

namespace Tessel::Vela {

class KtxDelegate {
public:
    // An asynchronous load: poll the task's IsDone() once per frame, then read its KtxTextureResult.
    std::shared_ptr<KtxLoadTask> LoadFromUrl(std::string url, bool linear, std::uint32_t layer, std::uint32_t faceSlice,
                                             std::uint32_t mipLevel, bool mipChain) const {
        return loader.LoadFromUrl(std::move(url), linear, layer, faceSlice, mipLevel, mipChain);
    }

private:
    KtxLoader loader;
};

}  // namespace Tessel::Vela
