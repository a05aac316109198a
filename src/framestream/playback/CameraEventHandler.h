// CameraEventHandler: raises PreRender just before the camera on its object renders and PostRender
// just after; with no handlers nothing happens. The playback toolbar puts one on the main camera to
// make the map mesh see-through only while that camera draws.
// Ownership: a component of the camera's object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace Tessel::Vela::Validation {

class CameraEventHandler : public Engine::Component {
public:
    Engine::Event<> PreRender;
    Engine::Event<> PostRender;

protected:
    void OnPreRender() override { PreRender.Raise(); }
    void OnPostRender() override { PostRender.Raise(); }
};

}  // namespace Tessel::Vela::Validation
