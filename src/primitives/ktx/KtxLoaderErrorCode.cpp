/*
 * Maps each error code to its enumerator's name through a switch, returning views of string
 * literals that stay valid for the whole run.
 */
#include "primitives/ktx/KtxLoaderErrorCode.h"

namespace Tessel::Vela {

std::string_view ToString(KtxLoaderErrorCode code) {
    // Without a default label, compilers that warn about unhandled enumerators can point out a
    // newly added code.
    switch (code) {
    case KtxLoaderErrorCode::Success: return "Success";
    case KtxLoaderErrorCode::UnsupportedVersion: return "UnsupportedVersion";
    case KtxLoaderErrorCode::UnsupportedFormat: return "UnsupportedFormat";
    case KtxLoaderErrorCode::FormatUnsupportedBySystem: return "FormatUnsupportedBySystem";
    case KtxLoaderErrorCode::NotSuperCompressed: return "NotSuperCompressed";
    case KtxLoaderErrorCode::OpenUriFailed: return "OpenUriFailed";
    case KtxLoaderErrorCode::LoadingFailed: return "LoadingFailed";
    case KtxLoaderErrorCode::TranscodeFailed: return "TranscodeFailed";
    case KtxLoaderErrorCode::InvalidLayer: return "InvalidLayer";
    case KtxLoaderErrorCode::InvalidLevel: return "InvalidLevel";
    case KtxLoaderErrorCode::InvalidFace: return "InvalidFace";
    case KtxLoaderErrorCode::InvalidSlice: return "InvalidSlice";
    case KtxLoaderErrorCode::TesselKTXNotEnabled: return "TesselKTXNotEnabled";
    }
    // Reached by values outside the enumeration, such as an integer cast to the type.
    return "Unknown";
}

}  // namespace Tessel::Vela
