// XRSubsystems: the AR layer's part of the engine's XR loader. Register() adds, once per process,
// the subsystems an AR scene needs from its first frame: the AR engine's main-thread scheduler
// (TesselController), so that engine results and log lines arrive before any session object
// exists. Thread affinity: main thread only.
#pragma once

namespace Tessel::AR {

class XRSubsystems {
public:
    static constexpr const char* SchedulerName = "Tessel AR engine scheduler";
    static void Register();
};

}  // namespace Tessel::AR
