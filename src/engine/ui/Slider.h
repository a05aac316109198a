// Slider: a value between minValue and maxValue (rounded to whole numbers when wholeNumbers is on).
// Every way of setting the value clamps and rounds it; SetValue raises onValueChanged(new value)
// only when the stored value changed. Changing the limits or wholeNumbers re-applies them to the
// current value (with notification). Drag() is the user's operation and is refused when the slider
// is not interactable.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace Tessel::Engine {

class Slider : public Selectable {
public:
    Event<float> onValueChanged;

    float value() const { return current; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    float minValue() const { return low; }
    float maxValue() const { return high; }
    bool wholeNumbers() const { return whole; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool v);

    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float fraction);

    // The user's drag to a normalized position; returns whether it was accepted.
    bool Drag(float normalizedPosition);

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);

    float current = 0;
    float low = 0;
    float high = 1;
    bool whole = false;
};

}  // namespace Tessel::Engine
