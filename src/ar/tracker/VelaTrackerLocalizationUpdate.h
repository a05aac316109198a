// VelaTrackerLocalizationUpdate: what the Vela tracker made of one answer — its status and the located
// blocks as the map holder's block controllers (weak references; callers take the single one when
// there is exactly one). Empty unless the answer was Found. Thread affinity: main thread.
#pragma once

#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "engine/scene/Ref.h"
#include "mapscene/BlockController.h"

#include <vector>

namespace Tessel::AR {

struct VelaTrackerLocalizationUpdate {
    VelaTrackerLocalizationStatus Status = VelaTrackerLocalizationStatus::UnknownError;
    std::vector<Engine::Ref<MapScene::BlockController>> Blocks;
};

}  // namespace Tessel::AR
