#include "framestream/deskreplay/ReplayLiveLocalization.h"

#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Toggle.h"

namespace Tessel::Vela::Validation {

bool ReplayLiveLocalization::Start(const Vela::Service::CLSInfo& service, Answered onAnswered, Placed onPlaced) {
    auto* found = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>(true);
    if (found == nullptr) return false;
    if (service.ServerAddress.empty()) {
        Engine::Log::Warning("service {} has no server address: the replay does not localize", service.AppID);
        return false;
    }
    tracker = found;
    answered = std::move(onAnswered);
    placed = std::move(onPlaced);
    found->SetUseGlobalServiceConfig(false);
    found->SetServiceConfig({service.ServerAddress, service.Access.APIKey, service.Access.APISecret, service.AppID});
    answerHandle = found->LocalizationUpdateRaw.Add(
        [this](const AR::VelaTrackerLocalizationResponse& response) { OnAnswer(response); });
    placedHandle = found->LocalizationUpdate.Add([this](const AR::VelaTrackerLocalizationUpdate&) { OnPlaced(); });
    found->SetEnabled(true);
    return true;
}

void ReplayLiveLocalization::Resume() {
    for (auto* toggle : Engine::GameObject::FindObjectsOfType<Engine::Toggle>(true)) {
        if (toggle->gameObject()->name() == "ResolveToggle") toggle->SetIsOn(false);
    }
}

void ReplayLiveLocalization::OnAnswer(const AR::VelaTrackerLocalizationResponse& response) {
    const auto& data = response.data();
    awaited.reset();
    if (!data.frame || !answered || !answered(response)) return;
    if (data.status == AR::VelaTrackerLocalizationStatus::Found) awaited = data.frame->timestamp;
}

// After the tracker placed the map for the answer OnAnswer took.
void ReplayLiveLocalization::OnPlaced() {
    if (!awaited) return;
    const AR::VelaTrackerFrameFilter* current = tracker.Get();
    if (current == nullptr || current->AnsweredRootPose().OnNone()) return;
    const double timestamp = *awaited;
    awaited.reset();
    if (placed) placed(timestamp, current->AnsweredRootPose().Value());
}

void ReplayLiveLocalization::Stop() {
    if (AR::VelaTrackerFrameFilter* current = tracker.Get()) {
        if (answerHandle) current->LocalizationUpdateRaw.Remove(answerHandle);
        if (placedHandle) current->LocalizationUpdate.Remove(placedHandle);
    }
    answerHandle = placedHandle = {};
}

}  // namespace Tessel::Vela::Validation
