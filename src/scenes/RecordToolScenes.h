// The frame-stream recording scenes: "FrameStreamRecordTool" (phone), "FrameStreamRecordTool_Nreal"
// and "FrameStreamRecordTool_Rokid" (glasses). Each has the name panel and the recording panel of
// TFSRecordTool, a message tip, and the templates of the AR session (which shows its camera image
// behind the panels) and the record toolbar. In the glasses scenes the canvas lies under an
// XRUICanvasRoot ("XRCanvasRoot/Canvas/..."), so the tool switches the app to the floating 3D canvas.
//
// The session template's frame sources, in the order the session tries them: the camera device
// (V4L2, when one opens) and then whatever `extraFrameSources` adds (the live synthetic source of the
// desktop, a recording played as live input). Thread affinity: main thread.
#pragma once

#include <functional>
#include <string>

namespace Tessel::Engine {
class GameObject;
}

namespace Tessel::Vela::Toolbox::Scenes {

struct RecordSceneSettings {
    // Adds frame sources under the session object of each recording (after the camera device).
    std::function<void(Engine::GameObject* sessionObject)> extraFrameSources;
};

enum class RecordSceneKind { Phone, Nreal, Rokid };

void BuildRecordToolScene(RecordSceneKind kind, const RecordSceneSettings& settings);

// Registers the three recording scenes.
void RegisterRecordToolScenes(const RecordSceneSettings& settings = {});

}  // namespace Tessel::Vela::Toolbox::Scenes
