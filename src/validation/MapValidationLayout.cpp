#include "validation/MapValidationLayout.h"

namespace Tessel::Vela::Validation {

PanelAnchors TopPanelAnchors(bool portrait, const Engine::Rect& safeArea, float screenHeight) {
    return Engine::SafeAreaAnchors({{0, 0.6f}, {1, 1}}, portrait, safeArea, screenHeight);
}

double MessageStaySeconds(const Engine::Color& colour) {
    const bool white = colour.r == 1 && colour.g == 1 && colour.b == 1;
    return white ? 3.0 : 15.0;
}

}  // namespace Tessel::Vela::Validation
