// KtxTextureResult: what a KTX texture load yields — the 2D texture, or none, and the error code.
// `errorCode` stays TesselKTXNotEnabled unless a load sets it. A plain value.
#pragma once

#include "primitives/ktx/KtxLoaderErrorCode.h"

#include <memory>
#include <string>

namespace Tessel::Engine {
class Texture2D;
}

namespace Tessel::Vela {

struct KtxTextureResult {
    std::shared_ptr<Engine::Texture2D> texture;  // null unless errorCode is Success
    KtxLoaderErrorCode errorCode = KtxLoaderErrorCode::TesselKTXNotEnabled;
    std::string message;  // why the load failed, for the log ("" on success)
};

}  // namespace Tessel::Vela
