#include "validation/MapValidationLayout.h"

namespace Tessel::Vela::Validation {

PanelAnchors TopPanelAnchors(bool portrait, float safeBottom, float screenHeight) {
    if (portrait && screenHeight > 0) {
        const float s = safeBottom / screenHeight;
        return {{0, 0.6f - s}, {1, 1 - s}};
    }
    return {{0, 0.6f}, {1, 1}};
}

double MessageStaySeconds(const Engine::Color& colour) {
    const bool white = colour.r == 1 && colour.g == 1 && colour.b == 1;
    return white ? 3.0 : 15.0;
}

}  // namespace Tessel::Vela::Validation
