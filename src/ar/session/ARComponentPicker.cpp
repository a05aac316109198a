#include "ar/session/ARComponentPicker.h"

#include "ar/session/FrameFilter.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/sources/FrameSource.h"
#include "engine/scene/GameObject.h"

namespace Tessel::AR {

namespace {

template <typename T> T* FirstActive(const Engine::GameObject& root) {
    const auto found = root.GetComponentsInChildren<T>(false);
    return found.empty() ? nullptr : found.front();
}

}  // namespace

PickedComponents ARComponentPicker::Pick() const {
    PickedComponents picked;
    const Engine::GameObject& root = *gameObject();

    switch (FramePlayer) {
    case SingleSelection::Disabled: break;
    case SingleSelection::FirstAvailableActiveChild:
        picked.framePlayer = FirstActive<Tessel::AR::FramePlayer>(root);
        break;
    case SingleSelection::Specify: picked.framePlayer = SpecifiedFramePlayer.Get(); break;
    }
    switch (FrameRecorder) {
    case SingleSelection::Disabled: break;
    case SingleSelection::FirstAvailableActiveChild:
        picked.frameRecorder = FirstActive<Tessel::AR::FrameRecorder>(root);
        break;
    case SingleSelection::Specify: picked.frameRecorder = SpecifiedFrameRecorder.Get(); break;
    }
    switch (FrameSource) {
    case SingleSelection::Disabled: break;
    case SingleSelection::FirstAvailableActiveChild:
        for (Tessel::AR::FrameSource* source : root.GetComponentsInChildren<Tessel::AR::FrameSource>(false)) {
            // A player is a source only when it is the picked player.
            const bool player = dynamic_cast<Tessel::AR::FramePlayer*>(source) != nullptr;
            if (player && source != picked.framePlayer) continue;
            if (source->IsAvailable()) {
                picked.frameSource = source;
                break;
            }
        }
        break;
    case SingleSelection::Specify: picked.frameSource = SpecifiedFrameSource.Get(); break;
    }
    switch (FrameFilter) {
    case MultipleSelection::Disabled: break;
    case MultipleSelection::AllAvailableActiveChildren:
        for (Tessel::AR::FrameFilter* filter : root.GetComponentsInChildren<Tessel::AR::FrameFilter>(false)) {
            if (filter->IsAvailable()) picked.frameFilters.push_back(filter);
        }
        break;
    case MultipleSelection::Specify:
        for (const auto& filter : SpecifiedFrameFilters) {
            if (filter) picked.frameFilters.push_back(filter.Get());
        }
        break;
    }
    return picked;
}

}  // namespace Tessel::AR
