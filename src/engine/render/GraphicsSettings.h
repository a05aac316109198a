// GraphicsSettings: which render pipeline the engine draws with. With no pipeline asset set (the
// default) the engine uses its built-in pipeline; a pipeline asset names another one, and an asset
// of the universal pipeline (or one derived from it) marks `universal`.
//
// The pipeline decides which process-wide camera hooks run (see Camera): the universal pipeline
// raises Camera::BeginCameraRendering / EndCameraRendering, the built-in pipeline raises
// Camera::AnyPreCull / AnyPostRender.
//
// Ownership: the settings share the asset. Thread affinity: main thread only.
#pragma once

#include <memory>
#include <string>

namespace Tessel::Engine {

struct RenderPipelineAsset {
    std::string name;
    bool universal = false;  // the universal pipeline's asset, or derived from it
};

class GraphicsSettings {
public:
    // nullptr: the built-in pipeline.
    static std::shared_ptr<const RenderPipelineAsset> currentRenderPipeline();
    static void SetCurrentRenderPipeline(std::shared_ptr<const RenderPipelineAsset> asset);
    // True when a pipeline asset is set and it is the universal pipeline's.
    static bool usesUniversalPipeline();
};

}  // namespace Tessel::Engine
