// TextFont: the shader set-up of a 3D text label — when it is created it gives the material of its
// object's renderer the shader "Tessel/MapValidationTool/Text" (drawn over the scene, never hidden by
// it) in the colour of its text mesh. Ownership: a component of the text's object. Thread affinity:
// main thread.
#pragma once

#include "engine/scene/Component.h"

namespace Tessel::Vela::Validation {

class TextFont : public Engine::Component {
public:
    static constexpr const char* ShaderName = "Tessel/MapValidationTool/Text";

protected:
    void Awake() override;
};

}  // namespace Tessel::Vela::Validation
