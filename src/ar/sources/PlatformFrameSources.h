// The frame sources of the platforms this build has no runtime for: phone AR frameworks (ARCore,
// ARKit, AR Engine, the engine's own AR layer, motion tracking) and glasses (Nreal, Pico, Qiyu,
// Rokid). They exist so that session templates, preferences and the picker work as on the devices;
// each reports IsAvailable() false (saying why in unavailableReason()), so the picker passes over
// them to the next source. Glasses sources are head-mounted displays (IsHMD).
//
// Ownership: components of children of the session object. Thread affinity: main thread.
#pragma once

#include "ar/sources/FrameSource.h"

namespace Tessel::AR {

class UnavailableFrameSource : public FrameSource {
public:
    std::string TypeName() const override { return typeName; }
    bool IsAvailable() override { return false; }
    bool IsHMD() const override { return headMounted; }
    bool Open(std::string& error) override;
    std::shared_ptr<const InputFrameData> TakeFrame() override { return nullptr; }
    const std::string& unavailableReason() const { return reason; }

protected:
    UnavailableFrameSource(std::string typeName, bool headMounted, std::string reason)
        : typeName(std::move(typeName)), headMounted(headMounted), reason(std::move(reason)) {}

private:
    std::string typeName;
    bool headMounted;
    std::string reason;
};

#define VELA_AR_UNAVAILABLE_SOURCE(Name, HeadMounted, Runtime)                                                 \
    class Name final : public UnavailableFrameSource {                                                         \
    public:                                                                                                    \
        Name() : UnavailableFrameSource("tessel." #Name, HeadMounted, Runtime " is not part of this build") {} \
    };

// The phone AR frameworks focus by themselves when asked to (AutoFocus, set before the session
// opens them); the motion tracker takes a focus mode.
#define VELA_AR_UNAVAILABLE_FOCUSING_SOURCE(Name, Runtime)                                               \
    class Name final : public UnavailableFrameSource {                                                   \
    public:                                                                                              \
        Name() : UnavailableFrameSource("tessel." #Name, false, Runtime " is not part of this build") {} \
        bool AutoFocus = true;                                                                           \
    };

VELA_AR_UNAVAILABLE_FOCUSING_SOURCE(ARCoreFrameSource, "the ARCore runtime of Android phones")
VELA_AR_UNAVAILABLE_FOCUSING_SOURCE(ARKitFrameSource, "the ARKit runtime of iOS devices")
VELA_AR_UNAVAILABLE_FOCUSING_SOURCE(AREngineFrameSource, "the AR Engine runtime of Huawei phones")
VELA_AR_UNAVAILABLE_SOURCE(HuaweiAREngineFrameSource, false, "the Huawei AR Engine runtime")
VELA_AR_UNAVAILABLE_SOURCE(EngineARFrameSource, false, "the game engine's own AR layer")
enum class MotionTrackerCameraFocusMode { Medium, ContinousAuto };  // Medium: fixed at a middle distance

class MotionTrackerFrameSource final : public UnavailableFrameSource {
public:
    MotionTrackerFrameSource()
        : UnavailableFrameSource("tessel.MotionTrackerFrameSource", false,
                                 "the motion tracker of Android phones is not part of this build") {}
    MotionTrackerCameraFocusMode DesiredFocusMode = MotionTrackerCameraFocusMode::ContinousAuto;
};
VELA_AR_UNAVAILABLE_SOURCE(NrealFrameSource, true, "the Nreal glasses kit")
VELA_AR_UNAVAILABLE_SOURCE(PicoFrameSource, true, "the Pico headset runtime")
VELA_AR_UNAVAILABLE_SOURCE(QiyuFrameSource, true, "the Qiyu glasses runtime")
VELA_AR_UNAVAILABLE_SOURCE(RokidFrameSource, true, "the Rokid glasses runtime")
VELA_AR_UNAVAILABLE_SOURCE(RokidUMRFrameSource, true, "the Rokid UMR runtime")
VELA_AR_UNAVAILABLE_SOURCE(RokidUXRFrameSource, true, "the Rokid UXR runtime")

#undef VELA_AR_UNAVAILABLE_SOURCE
#undef VELA_AR_UNAVAILABLE_FOCUSING_SOURCE

}  // namespace Tessel::AR
