// ScanLineImageEffect: the animated scan-line overlay drawn over the camera image while the validation
// tool searches for a localization — two expanding rings over the edges of the picture. It is a camera
// post-effect in three passes: edge detection (EdgeDetectMat, "_SampleDistance"), blur (BlurMat,
// "_SampleDistance"), and the rings over the source (ScanLineMat: "_EffectTex" the blurred edges,
// "_ScanColor1", "_ScanColor2", "_Screen_W", "_Screen_H", "_FadeR_1", "_FadeR_2"). As an engine
// ImageEffect the drawing backend runs the passes (desktop: GLSL) and calls PrepareFrame once per
// post-processed frame, which advances the rings and fills the materials' properties; this component
// knows nothing of how it is drawn.
//
// Rings: k = clamp(2 * frame time * ScanSpeed, 0, 1); fadeR1 moves k of the way to 1.6 and restarts at
// 0 from 1.4; fadeR2 moves likewise and restarts at 0 from 1.35, but only while fadeR1 (after its own
// step) is 0.6 or more. Enabling the effect puts them at 0.6 and 0.
//
// Ownership: a component of the camera's object; the materials are shared with the scene.
// Thread affinity: main thread.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/Material.h"

#include <memory>

namespace Tessel::PrismCore {

class ScanLineImageEffect : public Engine::ImageEffect {
public:
    std::shared_ptr<Engine::Material> EdgeDetectMat;
    std::shared_ptr<Engine::Material> BlurMat;
    std::shared_ptr<Engine::Material> ScanLineMat;
    Engine::Color ScanLineColor1{128.0f / 255.0f, 1, 1, 1};
    Engine::Color ScanLineColor2{59.0f / 255.0f, 93.0f / 255.0f, 1, 1};
    float EdgeDetectSampleDistance = 1.8f;
    float BlurSampleDistance = 0.3f;
    float ScanSpeed = 0.6f;

    float fadeR1 = 0.6f;
    float fadeR2 = 0.0f;

    // One post-processed frame of `frameSeconds` on a screen of this size: advances the rings and sets
    // the materials' properties (all but "_EffectTex", which the backend binds).
    void PrepareFrame(double frameSeconds, int screenWidth, int screenHeight) override;
    // Source through EdgeDetectMat into 1, 1 through BlurMat into 2, Source through ScanLineMat with 2
    // as "_EffectTex" into Destination.
    std::vector<Pass> Passes() const override;
    // The ring step alone.
    static void AdvanceRings(float& ring1, float& ring2, double frameSeconds, float scanSpeed);

protected:
    void OnEnable() override;
};

}  // namespace Tessel::PrismCore
