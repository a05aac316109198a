/*
 * Funnels every change of value, limits or rounding through Set, which cleans the number with
 * Clamp, stores it and raises the event if it differs. Drag adds the interactable check on top.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Engine {

float Slider::Clamp(float v) const {
    // std::clamp would let NaN through, since its comparisons with NaN are false.
    if (std::isnan(v)) v = low;
    // Limits may be given in either order; the value stays between them.
    float clamped = std::clamp(v, std::min(low, high), std::max(low, high));
    if (whole) clamped = std::round(clamped);
    return clamped;
}

void Slider::Set(float v, bool notify) {
    const float next = Clamp(v);
    if (next == current) return;
    current = next;
    if (notify) onValueChanged.Raise(current);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    low = v;
    // Raising the minimum to 5 while the value is 2 moves it to 5 and notifies.
    Set(current, true);
}
void Slider::SetMaxValue(float v) {
    high = v;
    Set(current, true);
}
void Slider::SetWholeNumbers(bool v) {
    whole = v;
    Set(current, true);
}

float Slider::normalizedValue() const {
    if (high == low) return 0;
    // Reversed limits work too: low 10, high 0, value 4 gives -6 / -10 = 0.6.
    return (current - low) / (high - low);
}

void Slider::SetNormalizedValue(float fraction) { SetValue(low + (high - low) * std::clamp(fraction, 0.0f, 1.0f)); }

bool Slider::Drag(float normalizedPosition) {
    if (!IsInteractable()) return false;
    SetNormalizedValue(normalizedPosition);
    return true;
}

}  // namespace Tessel::Engine
