#include "ar/session/ARSession.h"

#include "ar/session/ARComponentPicker.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/session/FrameFilter.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/sources/FrameSource.h"
#include "ar/runtime/TesselController.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"

#include <cmath>

namespace Tessel::AR {

namespace {
constexpr double DropWarningInterval = 1.0;
}

ARSession::ARSession() = default;

ARSession::~ARSession() = default;

ARComponentPicker* ARSession::Picker() const { return GetComponent<ARComponentPicker>(); }

DiagnosticsController* ARSession::Diagnostics() const { return GetComponent<DiagnosticsController>(); }

void ARSession::Awake() {
    TesselController::Initialize();
    if (!GetComponent<ARComponentPicker>()) gameObject()->AddComponent<ARComponentPicker>();
    if (!GetComponent<DiagnosticsController>()) gameObject()->AddComponent<DiagnosticsController>();
}

void ARSession::SetState(SessionState value) {
    if (state == value) return;
    state = value;
    StateChanged.Raise(value);
}

void ARSession::Start() { Assemble(); }

void ARSession::Assemble() {
    SetState(SessionState::Assembling);
    const ARComponentPicker* picker = Picker();
    const PickedComponents picked = picker ? picker->Pick() : PickedComponents{};
    if (!picked.frameSource) {
        Engine::Log::Error("ARSession '{}': no available frame source among its active children; the session is broken",
                           gameObject()->name());
        SetState(SessionState::Broken);
        return;
    }
    std::string error;
    if (!picked.frameSource->Open(error)) {
        Engine::Log::Error("ARSession '{}': {} did not open: {}", gameObject()->name(), picked.frameSource->TypeName(),
                           error);
        SetState(SessionState::Broken);
        return;
    }
    picked.frameSource->assembledWith = this;

    assembly = std::make_unique<ARAssembly>();
    assembly->FrameSource = picked.frameSource;
    assembly->FramePlayer = picked.framePlayer;
    assembly->FrameRecorder = picked.frameRecorder;
    for (FrameFilter* filter : picked.frameFilters) assembly->FrameFilters.emplace_back(filter);
    assembly->Camera = ARCamera ? ARCamera.Get() : Engine::Camera::main();

    for (FrameFilter* filter : picked.frameFilters) filter->OnAssemble(*this);
    if (picked.frameRecorder) picked.frameRecorder->OnAssemble(*this);
    // Subscribers may now set ExtraBufferCapacity (it only counts from Ready on).
    SetState(SessionState::Ready);
}

void ARSession::Disassemble() {
    if (!assembly) return;
    std::unique_ptr<ARAssembly> ending = std::move(assembly);
    if (ending->FrameRecorder) ending->FrameRecorder->OnDisassemble();
    for (auto& filter : ending->FrameFilters) {
        if (filter) filter->OnDisassemble();
    }
    if (ending->FrameSource) {
        ending->FrameSource->Close();
        ending->FrameSource->assembledWith.Reset();
    }
    latest.reset();
    handedOut.clear();
    trackingStatus = {};
}

void ARSession::OnEnable() {
    if (state == SessionState::Paused) SetState(SessionState::Running);
}

void ARSession::OnDisable() {
    // An ending session reports nothing more: its subscribers may be going away with it.
    if (gameObject()->destroyPending()) return;
    if (state == SessionState::Running || state == SessionState::Ready) SetState(SessionState::Paused);
}

void ARSession::OnDestroy() {
    Disassemble();
    StateChanged.Clear();
    FrameUpdate.Clear();
    FrameChange.Clear();
}

bool ARSession::AcceptFrame() {
    std::erase_if(handedOut, [](const std::weak_ptr<const InputFrameData>& frame) { return frame.expired(); });
    const auto held = static_cast<int>(handedOut.size()) - (latest ? 1 : 0);
    const int capacity = ARAssembly::OwnBufferCapacity + std::max(0, assembly->ExtraBufferCapacity);
    if (held < capacity) return true;
    ++dropped;
    if (Engine::Time::time() - lastDropWarning >= DropWarningInterval) {
        lastDropWarning = Engine::Time::time();
        Engine::Log::Warning(
            "ARSession '{}': a camera frame was dropped: receivers hold {} frames, the buffer capacity is {}. Release "
            "frames after use, or raise ExtraBufferCapacity",
            gameObject()->name(), held, capacity);
    }
    return false;
}

void ARSession::Update() {
    if (!assembly) return;
    if (state == SessionState::Ready) SetState(SessionState::Running);
    if (state != SessionState::Running) return;

    FrameSource* source = assembly->FrameSource.Get();
    if (source && source->enabled()) {
        if (std::shared_ptr<const InputFrameData> frame = source->TakeFrame()) {
            if (AcceptFrame()) DeliverFrame(frame);
        }
    }
    if (latest && assembly) {
        OutputFrame output(std::make_shared<const OutputFrameData>(OutputFrameData{latest}));
        FrameUpdate.Raise(output);
        output.Release();
    }
}

void ARSession::DeliverFrame(const std::shared_ptr<const InputFrameData>& frame) {
    latest = frame;
    handedOut.push_back(frame);
    trackingStatus = frame->hasSpatialInformation ? Tessel::Optional<MotionTrackingStatus>(frame->trackingStatus)
                                                  : Tessel::Optional<MotionTrackingStatus>{};

    if (Engine::Camera* camera = assembly->Camera.Get(); camera && frame->hasSpatialInformation) {
        camera->transform()->SetPositionAndRotation(frame->cameraPose.position, frame->cameraPose.rotation);
        const CameraParametersData& parameters = frame->cameraParameters;
        if (parameters.focalLength.y > 0 && parameters.size.y > 0) {
            camera->fieldOfView =
                glm::degrees(2.0f * std::atan(0.5f * static_cast<float>(parameters.size.y) / parameters.focalLength.y));
        }
    }

    FramePlayer* player = dynamic_cast<FramePlayer*>(assembly->FrameSource.Get());
    const auto filters = assembly->FrameFilters;  // a filter may change the assembly while it runs
    for (const auto& filter : filters) {
        if (!filter || !filter->isActiveAndEnabled()) continue;
        if (player) filter->OnReplayedSensorReadings(player->CurrentSensorReadings());
        InputFrame input(frame);
        filter->OnInputFrame(input);
        input.Release();
        if (!assembly) return;  // the session ended inside a filter
    }
    if (FrameRecorder* recorder = assembly->FrameRecorder.Get()) recorder->OnSessionFrame(frame);

    const float rotation = glm::radians(static_cast<float>(assembly->Display.Rotation()));
    const glm::quat compensation = glm::angleAxis(rotation, glm::vec3(0.0f, 0.0f, 1.0f));
    OutputFrame output(std::make_shared<const OutputFrameData>(OutputFrameData{frame}));
    FrameChange.Raise(output, compensation);
    output.Release();
}

}  // namespace Tessel::AR
