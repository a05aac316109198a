// VelaToolBoxMenu: the entry menu component. When it starts it shows one button per enabled tool;
// the glasses recording tools (Nreal, Rokid) are offered only when the app runs on Android.
// Fields are set by the menu scene; an unset button is skipped and the others are still handled.
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <array>
#include <string>

namespace Tessel::Vela::Toolbox {

class VelaToolBoxMenu : public Engine::Component {
public:
    // The menu's own scene; the app's entry.
    static inline const std::array<std::string, 1> Scenes{"VelaToolBoxMenu"};

    bool enableFrameStreamRecordTool = true;
    bool enableNrealFrameStreamRecordTool = true;
    bool enableRokidFrameStreamRecordTool = true;
    bool enableValidationTool = true;

    Engine::Ref<Engine::GameObject> frameStreamRecordButton;
    Engine::Ref<Engine::GameObject> nrealFrameStreamRecordButton;
    Engine::Ref<Engine::GameObject> rokidFrameStreamRecordButton;
    Engine::Ref<Engine::GameObject> validationButton;

protected:
    void Start() override;
};

}  // namespace Tessel::Vela::Toolbox
