// FrameFilter: a component under an AR session that processes the session's camera frames — the
// Vela tracker is one. The session picks its filters (ARComponentPicker, all available active ones
// by default) when it assembles and then, for every new frame while the filter is enabled:
//
//   1. during playback only: OnReplayedSensorReadings(readings) with the accelerometer and location
//      readings the recording's sidecar kept for this frame (none when the sidecar has no entry);
//   2. OnInputFrame(frame): the frame handle belongs to the session and is released after the call;
//      keep the frame with frame.Share() (and release that handle when done).
//
// Sessions whose filters need the recorded sensor readings (NeedsSensorSidecar) cannot play a stream
// without its sidecar (see FramePlayer).
//
// Ownership: a component of a child of the session object. Thread affinity: main thread.
#pragma once

#include "ar/frames/InputFrame.h"
#include "ar/sensors/SensorReadings.h"
#include "engine/scene/Component.h"

namespace Tessel::AR {

class ARSession;

class FrameFilter : public Engine::Component {
public:
    virtual bool IsAvailable() { return true; }
    // True when playback into a session with this filter needs the stream's sidecar.
    virtual bool NeedsSensorSidecar() const { return false; }

    // The session assembled with this filter; the session outlives the calls below.
    virtual void OnAssemble(ARSession& session) { (void)session; }
    // The session ends (destroyed or reassembled).
    virtual void OnDisassemble() {}
    virtual void OnReplayedSensorReadings(const Tessel::Optional<SensorReadings>& readings) { (void)readings; }
    virtual void OnInputFrame(const InputFrame& frame) = 0;
};

}  // namespace Tessel::AR
