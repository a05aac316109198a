// VelaToolBoxMenu: the entry menu component. When it starts it shows one button per enabled tool;
// the glasses recording tools (Nreal, Rokid) are offered only when the app runs on Android, the desk
// replay ("桌面回放", the playback scene) only where the app plays the authoring editor (the desktop).
// A desktop player (Linux, Windows, macOS) says instead, in "DeskReplayHint", how to replay at a desk:
// the `play` command, or the app started as that desktop's editor.
// Fields are set by the menu scene; an unset button is skipped and the others are still handled.
// Thread affinity: main thread.
#pragma once

#include "engine/platform/RuntimePlatform.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

#include <array>
#include <string>

namespace Tessel::Vela::Toolbox {

class VelaToolBoxMenu : public Engine::Component {
public:
    // The menu's own scene; the app's entry.
    static inline const std::array<std::string, 1> Scenes{"VelaToolBoxMenu"};
    // The desk replay's scene.
    static inline const std::string DeskReplayScene{"FrameStreamPlayback"};

    bool enableFrameStreamRecordTool = true;
    bool enableNrealFrameStreamRecordTool = true;
    bool enableRokidFrameStreamRecordTool = true;
    bool enableValidationTool = true;
    bool enableDeskReplayTool = true;

    Engine::Ref<Engine::GameObject> frameStreamRecordButton;
    Engine::Ref<Engine::GameObject> nrealFrameStreamRecordButton;
    Engine::Ref<Engine::GameObject> rokidFrameStreamRecordButton;
    Engine::Ref<Engine::GameObject> validationButton;
    Engine::Ref<Engine::GameObject> deskReplayButton;
    Engine::Ref<Engine::Text> deskReplayHint;

    // The hint of a desktop player, naming its own editor platform; empty for any other platform.
    static std::string DeskReplayHintFor(Engine::RuntimePlatform platform);

protected:
    void Start() override;
};

}  // namespace Tessel::Vela::Toolbox
