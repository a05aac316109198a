#include "engine/render/GraphicsSettings.h"

#include "engine/detail/EngineContext.h"

namespace Tessel::Engine {

std::shared_ptr<const RenderPipelineAsset> GraphicsSettings::currentRenderPipeline() {
    return Detail::Context().renderPipeline();
}

void GraphicsSettings::SetCurrentRenderPipeline(std::shared_ptr<const RenderPipelineAsset> asset) {
    Detail::RequireMainThread("GraphicsSettings::SetCurrentRenderPipeline");
    Detail::Context().SetRenderPipeline(std::move(asset));
}

bool GraphicsSettings::usesUniversalPipeline() {
    const auto& asset = Detail::Context().renderPipeline();
    return asset != nullptr && asset->universal;
}

}  // namespace Tessel::Engine
