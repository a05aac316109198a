// ARComponentPicker: how an AR session chooses its parts when it assembles. Each selection is
// Disabled (none), FirstAvailableActiveChild / AllAvailableActiveChildren (searched among the session
// object's descendants in child order, depth first, skipping inactive objects and unavailable
// components), or Specify (the component given). Callers express preference by reordering or
// deactivating children before the session's first frame.
//
// A FramePlayer is a frame source too: it becomes the session's frame source only when the player
// selection picked it and no other available source comes before it in child order.
//
// Ownership: a component of the session object (ARSession adds one). Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Tessel::AR {

class FrameSource;
class FrameFilter;
class FramePlayer;
class FrameRecorder;

enum class SingleSelection { Disabled, FirstAvailableActiveChild, Specify };
enum class MultipleSelection { Disabled, AllAvailableActiveChildren, Specify };

struct PickedComponents {
    Tessel::AR::FrameSource* frameSource = nullptr;
    std::vector<Tessel::AR::FrameFilter*> frameFilters;
    Tessel::AR::FramePlayer* framePlayer = nullptr;
    Tessel::AR::FrameRecorder* frameRecorder = nullptr;
};

class ARComponentPicker : public Engine::Component {
public:
    SingleSelection FrameSource = SingleSelection::FirstAvailableActiveChild;
    Engine::Ref<Tessel::AR::FrameSource> SpecifiedFrameSource;
    MultipleSelection FrameFilter = MultipleSelection::AllAvailableActiveChildren;
    std::vector<Engine::Ref<Tessel::AR::FrameFilter>> SpecifiedFrameFilters;
    SingleSelection FramePlayer = SingleSelection::Disabled;
    Engine::Ref<Tessel::AR::FramePlayer> SpecifiedFramePlayer;
    SingleSelection FrameRecorder = SingleSelection::Disabled;
    Engine::Ref<Tessel::AR::FrameRecorder> SpecifiedFrameRecorder;

    // Applies the selections to the current children.
    PickedComponents Pick() const;
};

}  // namespace Tessel::AR
