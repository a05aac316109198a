#include "shell/overlays/ScanLineImageEffect.h"

#include <algorithm>

namespace Tessel::PrismCore {

void ScanLineImageEffect::OnEnable() {
    fadeR1 = 0.6f;
    fadeR2 = 0.0f;
}

void ScanLineImageEffect::AdvanceRings(float& ring1, float& ring2, double frameSeconds, float scanSpeed) {
    const float k = std::clamp(static_cast<float>(2.0 * frameSeconds * scanSpeed), 0.0f, 1.0f);
    ring1 += (1.6f - ring1) * k;
    if (ring1 >= 1.4f) ring1 = 0.0f;
    ring2 += (1.6f - ring2) * k;
    if (ring2 >= 1.35f && ring1 >= 0.6f) ring2 = 0.0f;
}

void ScanLineImageEffect::PrepareFrame(double frameSeconds, int screenWidth, int screenHeight) {
    if (EdgeDetectMat) EdgeDetectMat->SetFloat("_SampleDistance", EdgeDetectSampleDistance);
    if (BlurMat) BlurMat->SetFloat("_SampleDistance", BlurSampleDistance);
    AdvanceRings(fadeR1, fadeR2, frameSeconds, ScanSpeed);
    if (!ScanLineMat) return;
    ScanLineMat->SetColor("_ScanColor1", ScanLineColor1);
    ScanLineMat->SetColor("_ScanColor2", ScanLineColor2);
    ScanLineMat->SetFloat("_Screen_W", static_cast<float>(screenWidth));
    ScanLineMat->SetFloat("_Screen_H", static_cast<float>(screenHeight));
    ScanLineMat->SetFloat("_FadeR_1", fadeR1);
    ScanLineMat->SetFloat("_FadeR_2", fadeR2);
}

std::vector<Engine::ImageEffect::Pass> ScanLineImageEffect::Passes() const {
    return {
        {EdgeDetectMat, Source, 1, {}}, {BlurMat, 1, 2, {}}, {ScanLineMat, Source, Destination, {{"_EffectTex", 2}}}};
}

}  // namespace Tessel::PrismCore
