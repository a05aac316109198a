#include "ar/runtime/XRSubsystems.h"

#include "ar/runtime/TesselController.h"
#include "engine/platform/XRLoader.h"

namespace Tessel::AR {

void XRSubsystems::Register() {
    // The scheduler's frame hook belongs to the frame loop and goes with the next engine reset; a
    // session installs it again on its own, so stopping it early would gain nothing.
    Engine::XRLoader::Register({SchedulerName, [] { TesselController::Initialize(); }, nullptr});
}

}  // namespace Tessel::AR
