#include "engine/ui/CanvasScaler.h"

#include "engine/platform/Screen.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Engine {

float CanvasScaler::ScaleFactorFor(glm::vec2 screenSize) const {
    switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize: return scaleFactor > 0 ? scaleFactor : 1.0f;
    case ScaleMode::ScaleWithScreenSize: {
        if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
            return 1.0f;
        const float widthRatio = screenSize.x / referenceResolution.x;
        const float heightRatio = screenSize.y / referenceResolution.y;
        if (screenMatchMode == ScreenMatchMode::Expand) return std::min(widthRatio, heightRatio);
        if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(widthRatio, heightRatio);
        const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        const float widthLog = std::log2(widthRatio);
        const float heightLog = std::log2(heightRatio);
        return std::exp2(widthLog + (heightLog - widthLog) * match);
    }
    case ScaleMode::ConstantPhysicalSize: {
        const float dpi = Screen::dpi();
        return dpi > 0 && defaultSpriteDPI > 0 ? dpi / defaultSpriteDPI : 1.0f;
    }
    }
    return 1.0f;
}

}  // namespace Tessel::Engine
