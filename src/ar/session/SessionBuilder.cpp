#include "ar/session/SessionBuilder.h"

#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/display/CameraImageRenderer.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/runtime/TesselController.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"

namespace Tessel::AR {

SessionBuilder::SessionBuilder(const std::string& name, Engine::GameObject* parent, Kind kind) {
    rootObject = Engine::GameObject::Create(name, parent);
    if (kind == Kind::Template) rootObject->SetActive(false);
    rootObject->AddComponent<TesselController>();
    // An inactive root's session has not woken to add its picker: the template brings its own.
    ARComponentPicker* picker = kind == Kind::Template ? rootObject->AddComponent<ARComponentPicker>() : nullptr;
    arSession = rootObject->AddComponent<ARSession>();
    if (!picker) picker = arSession->Picker();
    picker->FrameRecorder = SingleSelection::FirstAvailableActiveChild;
}

SessionBuilder& SessionBuilder::CameraImage() {
    rootObject->AddComponent<CameraImageRenderer>();
    return *this;
}

Engine::GameObject* SessionBuilder::Child(const char* name) const {
    return Engine::GameObject::Create(name, rootObject);
}

VelaTrackerFrameFilter* SessionBuilder::VelaTracker() {
    auto* tracker = Add<VelaTrackerFrameFilter>("VelaTrackerFrameFilter");
    tracker->SetEnabled(false);
    return tracker;
}

FramePlayer* SessionBuilder::Player() {
    auto* player = Add<FramePlayer>("FramePlayer");
    player->SetEnabled(false);
    rootObject->GetComponent<ARComponentPicker>()->FramePlayer = SingleSelection::FirstAvailableActiveChild;
    return player;
}

FrameRecorder* SessionBuilder::Recorder() {
    auto* recorder = Add<FrameRecorder>("FrameRecorder");
    recorder->SetEnabled(false);
    return recorder;
}

}  // namespace Tessel::AR
