// ScreenOrientationControl: screen orientation and sleep at scene start — when it starts, the screen
// never sleeps, the orientation becomes `orientation` and the four automatic-rotation permissions are
// set from the flags. Values are set in the scene. Ownership: a component of a scene object. Thread
// affinity: main thread.
#pragma once

#include "engine/platform/Screen.h"
#include "engine/scene/Component.h"

namespace Tessel::Vela::Toolbox {

class ScreenOrientationControl : public Engine::Component {
public:
    Engine::ScreenOrientation orientation = Engine::ScreenOrientation::AutoRotation;
    bool autorotateToLandscapeRight = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToPortraitUpsideDown = false;
    bool autorotateToPortrait = true;

protected:
    void Start() override;
};

}  // namespace Tessel::Vela::Toolbox
