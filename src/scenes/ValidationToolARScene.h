// The AR validation scene "ValidationToolAR": the main camera with the camera image behind the scene
// and the scan-line effect, the status panel (status line, message line, back button, occlusion
// switch and radius), the MapValidationTool and its templates — the AR session, the localize toolbar,
// the hidden record toolbar, boxes, points, routes, axis markers and camera-facing name labels.
//
// On the desktop the session's frame source is a setting of the scene (DesktopFrameSource): the camera
// device (V4L2), the live synthetic walk, or automatic (the camera when one opens, else the walk).
// The tool gets `network`, the settings of the scene's owner. Thread affinity: main thread.
#pragma once

#include "service/NetworkSettings.h"

#include <string>

namespace Tessel::Engine {
class GameObject;
}

namespace Tessel::Vela::Toolbox::Scenes {

enum class DesktopFrameSource { Automatic, Camera, Synthetic };

// "auto", "camera" or "synthetic"; throws std::invalid_argument for anything else.
DesktopFrameSource ParseDesktopFrameSource(const std::string& text);

// Adds the desktop's live frame sources under a session object, in the order the session tries them.
void AddDesktopFrameSources(Engine::GameObject* sessionObject, DesktopFrameSource choice);
// Adds the live synthetic walk alone.
void AddSyntheticFrameSource(Engine::GameObject* sessionObject);

void BuildValidationToolARScene(DesktopFrameSource frameSource, const Service::NetworkSettings& network);

}  // namespace Tessel::Vela::Toolbox::Scenes
