// ResolveUpdateSource: a producer of replayed result records — the playback toolbar of the
// frame-stream layer above this one derives from it and raises ResolveUpdate for every record it
// replays beside a played frame; the localize toolbar subscribes and shows each as its current record.
//
// Ownership: a component of the producer's object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "localize/data/ResolveData.h"

namespace Tessel::Vela::Validation {

class ResolveUpdateSource : public Engine::Component {
public:
    Engine::Event<const Data::ResolveData&> ResolveUpdate;
};

}  // namespace Tessel::Vela::Validation
