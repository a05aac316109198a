// Graphic: the base of UI components that draw something (Text, Image, RawImage): a colour and
// whether the graphic catches the pointer (raycastTarget), which decides IsPointerOverGameObject.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace Tessel::Engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
};

}  // namespace Tessel::Engine
