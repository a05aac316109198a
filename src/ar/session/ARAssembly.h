// ARAssembly: the parts an AR session assembled with — its frame source, filters, player, recorder,
// the camera it moves, the display it shows on — and the frame buffers it keeps. A session has one
// from the moment it is Ready (a state above Broken) until it ends; before that it has none.
//
// ExtraBufferCapacity: how many camera frames beyond the session's own working set (4) receivers may
// keep at once (InputFrame handles taken with Share() and not yet released). While receivers hold
// more, the session drops new frames from its source (with a warning), as a device's fixed buffer
// pool would. Set it to 1 once the session is Ready when a frame is kept for saving.
//
// Ownership: owned by the session; references to components are weak. Thread affinity: main thread.
#pragma once

#include "engine/render/Camera.h"
#include "engine/scene/Ref.h"

#include <string>
#include <vector>

namespace Tessel::AR {

class FrameSource;
class FrameFilter;
class FramePlayer;
class FrameRecorder;

// The display the session shows on.
class ARDisplay {
public:
    // Degrees the screen is turned from the device's natural orientation (0, 90, 180 or 270): on
    // phones portrait is natural, on desktops the screen never turns (always 0).
    int Rotation() const;
};

class ARAssembly {
public:
    static constexpr int OwnBufferCapacity = 4;

    Engine::Ref<Tessel::AR::FrameSource> FrameSource;
    std::vector<Engine::Ref<Tessel::AR::FrameFilter>> FrameFilters;
    Engine::Ref<Tessel::AR::FramePlayer> FramePlayer;
    Engine::Ref<Tessel::AR::FrameRecorder> FrameRecorder;
    Engine::Ref<Engine::Camera> Camera;
    ARDisplay Display;
    int ExtraBufferCapacity = 0;

    // The frame-source text of records: the source's type name without "tessel." and "FrameSource",
    // or "-" without a frame source.
    std::string FrameSourceName() const;
};

}  // namespace Tessel::AR
