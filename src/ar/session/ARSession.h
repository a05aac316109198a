// ARSession: the AR session component. It lives on the session object together with a
// TesselController, an ARComponentPicker and a DiagnosticsController (it adds the last two when they
// are missing); its frame sources, filters, player and recorder are children of that object.
//
// Life (the order callers rely on):
//   1. Create the session object (active); in the same frame step, before the session's first
//      frame, reorder or deactivate children, set up filters, and subscribe to the events below.
//   2. At its start (the next frame step) the session reports Assembling, picks its parts and opens
//      its frame source, then reports Ready — or Broken when no frame source is available or it
//      does not open. Assembly() is null until Ready.
//   3. From the next frame on it is Running: every frame step it takes the newest frame from its
//      source (when the source is enabled), moves its camera to the frame's pose, hands the frame to
//      its filters and its recorder, raises FrameChange for the new frame, then FrameUpdate with the
//      latest frame (every frame step once there is one). Disabling the component pauses it
//      (Paused); enabling it again resumes (Running).
//   4. Destroying the session object ends it: the source is closed and the recorder's file finished.
//
// Event arguments are the session's handles: use them during the call; take inputFrame() (and
// release it) to read the frame, Share() to keep it.
//
// Ownership: a component of the session object. Thread affinity: main thread.
#pragma once

#include "ar/session/ARAssembly.h"
#include "ar/frames/MotionTrackingStatus.h"
#include "ar/frames/OutputFrame.h"
#include "ar/session/SessionState.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "primitives/Optional.h"

#include <glm/gtc/quaternion.hpp>

#include <deque>
#include <memory>

namespace Tessel::AR {

class ARComponentPicker;
class DiagnosticsController;

class ARSession : public Engine::Component {
public:
    ARSession();
    ~ARSession() override;

    SessionState State() const { return state; }
    Engine::Event<SessionState> StateChanged;
    // Every frame step once the session has a frame: the latest frame.
    Engine::Event<const OutputFrame&> FrameUpdate;
    // Once per new frame: the frame and the rotation about the view axis that turns the camera image
    // upright on the display (Display.Rotation degrees).
    Engine::Event<const OutputFrame&, const glm::quat&> FrameChange;

    // The motion-tracking status of the latest frame; empty when the source has no motion tracking.
    Tessel::Optional<MotionTrackingStatus> TrackingStatus() const { return trackingStatus; }
    // The assembled parts; nullptr before the session is Ready.
    ARAssembly* Assembly() { return assembly.get(); }
    const ARAssembly* Assembly() const { return assembly.get(); }

    ARComponentPicker* Picker() const;
    DiagnosticsController* Diagnostics() const;

    // The camera the session moves; empty: the main camera when the session assembles.
    Engine::Ref<Engine::Camera> ARCamera;

    // Frames dropped because receivers held too many (see ARAssembly::ExtraBufferCapacity).
    std::int64_t droppedFrames() const { return dropped; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SetState(SessionState value);
    void Assemble();
    void Disassemble();
    bool AcceptFrame();
    void DeliverFrame(const std::shared_ptr<const InputFrameData>& frame);

    SessionState state = SessionState::UnInitialized;
    std::unique_ptr<ARAssembly> assembly;
    Tessel::Optional<MotionTrackingStatus> trackingStatus;
    std::shared_ptr<const InputFrameData> latest;
    std::deque<std::weak_ptr<const InputFrameData>> handedOut;
    std::int64_t dropped = 0;
    double lastDropWarning = -1e9;
};

}  // namespace Tessel::AR
