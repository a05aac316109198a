// SceneLoader: loads the app's scenes by name. The static loaders are what code calls; the
// parameterless actions are what the scenes' buttons are bound to. Every load replaces all open
// scenes; only static state survives it. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"

#include <string>

namespace Tessel::Vela::Toolbox {

class SceneLoader : public Engine::Component {
public:
    // Loads the named scene, replacing all open scenes. The replacement takes effect between frame
    // steps, so the caller's own frame finishes first.
    static void LoadScene(const std::string& scene);
    static void LoadVelaBoxMenu();
    static void LoadFrameStreamRecordToolMenu();
    static void LoadNrealFrameStreamRecordToolMenu();
    static void LoadRokidFrameStreamRecordToolMenu();
    static void LoadValidationToolMenu();
    static void LoadValidationToolAR();
    static void LoadDeskReplayTool();

    // Button actions.
    void LoadMenu() { LoadVelaBoxMenu(); }
    void LoadFrameStreamRecord() { LoadFrameStreamRecordToolMenu(); }
    void LoadNrealFrameStreamRecord() { LoadNrealFrameStreamRecordToolMenu(); }
    void LoadRokidFrameStreamRecord() { LoadRokidFrameStreamRecordToolMenu(); }
    void LoadValidation() { LoadValidationToolMenu(); }
    void LoadDeskReplay() { LoadDeskReplayTool(); }
};

}  // namespace Tessel::Vela::Toolbox
