// FrameSource: a component that delivers camera frames to the AR session it sits under. The session
// picks one (ARComponentPicker), opens it when it assembles, takes at most one new frame from it per
// frame step while it is enabled, and closes it when the session ends.
//
// Each frame-source type has its full type name ("tessel." + the class name); the name shown and
// recorded for it is that name without "tessel." and without "FrameSource" (DisplayName():
// "tessel.ARCoreFrameSource" gives "ARCore"). IsAvailable() says whether it can work on this device;
// the picker skips sources that cannot.
//
// Implementing one: override TypeName, IsAvailable, Open/Close and TakeFrame; frames are immutable
// InputFrameData shared with the session (build them on any thread, hand them over on the main thread).
//
// Ownership: a component of a child of the session object. Thread affinity: main thread.
#pragma once

#include "ar/frames/InputFrameData.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <string>

namespace Tessel::AR {

class ARSession;

class FrameSource : public Engine::Component {
public:
    // "tessel." + the class name.
    virtual std::string TypeName() const = 0;
    // Whether this source can deliver frames on this device now.
    virtual bool IsAvailable() = 0;
    // True for head-mounted displays (glasses).
    virtual bool IsHMD() const { return false; }

    // Called by the session when it assembles with this source; false (with `error`) breaks the session.
    virtual bool Open(std::string& error) = 0;
    // Called by the session when it ends (or reassembles).
    virtual void Close() {}
    // The newest frame not taken yet, or null. Called once per session frame while enabled.
    virtual std::shared_ptr<const InputFrameData> TakeFrame() = 0;

    // TypeName() without "tessel." and "FrameSource".
    std::string DisplayName() const;
    // The full type name without its prefix and every "FrameSource": the frame-source text of records.
    static std::string DisplayNameOf(const std::string& typeName);

    // The session this source is assembled with (empty when it is not).
    ARSession* session() const { return assembledWith.Get(); }

private:
    friend class ARSession;
    Engine::Ref<ARSession> assembledWith;
};

}  // namespace Tessel::AR
