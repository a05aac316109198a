// TextMesh: a text placed in the 3D scene (a label on an annotation), drawn on the object's x-y plane
// facing -z, centred on the object, `characterSize` metres per line. Ownership: a component of its
// object. Thread affinity: main thread only.
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"

#include <string>

namespace Tessel::Engine {

class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::White();
    float characterSize = 0.08f;
};

}  // namespace Tessel::Engine
