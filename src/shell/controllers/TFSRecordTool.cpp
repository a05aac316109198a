#include "shell/controllers/TFSRecordTool.h"

#include "ar/session/ARSession.h"
#include "ar/sources/CameraDeviceFrameSource.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/sources/FrameSource.h"
#include "base/Log.h"
#include "engine/platform/AndroidPermissions.h"
#include "engine/platform/Application.h"
#include "engine/platform/SystemInfo.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/SafeAreaPlacement.h"
#include "framestream/record/RecordClock.h"
#include "framestream/record/RecordingStatusView.h"
#include "framestream/record/TFSRecordToolbar.h"
#include "localize/data/LocalTimeStamp.h"
#include "mapscene/LocationManager.h"
#include "mapscene/LocationService.h"
#include "primitives/AndroidDeviceModel.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/overlays/XRUICanvasRoot.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>

namespace Tessel::Vela::Toolbox {
namespace {

using Validation::TFSRecordToolbar;

constexpr float ShortTip = 3.0f;
constexpr float UntilClearedTip = 1000.0f;
constexpr float OverLengthTipSeconds = 60.0f;
constexpr double OverLengthSeconds = 600.0;
constexpr double PermissionOverlaySeconds = 600.0;

bool AcceptedNameCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' || c == U'-';
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

AR::ARSession* TFSRecordTool::session() const { return arSession.Get(); }
Validation::TFSRecordToolbar* TFSRecordTool::toolbar() const { return tfsRecordToolbar.Get(); }

void TFSRecordTool::Start() {
    if (Engine::InputField* field = TfsFilename.Get()) {
        field->SetCharacterLimit(FileNameLimit);
        field->onValidateInput = [](const std::string&, int, char32_t added) {
            return AcceptedNameCharacter(added) ? added : U'\0';
        };
    }
    if (gameObject()->GetComponentInParent<XRUICanvasRoot>(true) != nullptr) XRUICanvasRoot::SetUse3DCanvas(true);
    deviceModel = AndroidDeviceModelText();
}

void TFSRecordTool::PrepareRecord() {
    const std::string typed = TfsFilename ? TfsFilename->text() : std::string();
    if (typed.empty()) {
        MessageTip::EnqueueMessage(EmptyNameTip, ShortTip);
        return;
    }
    const std::string dayFolder =
        Validation::RecordClock::DayFolder(Engine::Application::persistentDataPath(), Validation::Data::LocalNow())
            .string();
    const std::string streamName = typed + ".tfs";
    if (Exists(dayFolder + "/" + streamName) || Exists(dayFolder + "/" + streamName + ".json")) {
        MessageTip::EnqueueMessage(NameTakenTip, ShortTip);
        return;
    }
    folder = dayFolder;
    name = streamName;
    if (RecordPanel) RecordPanel->SetActive(true);
    if (LoginPanel) LoginPanel->SetActive(false);

    Engine::GameObject* sessionObject = ARSessionTemplate.Instantiate();
    sessionObject->SetActive(true);
    arSessionGo = sessionObject;
    arSession = sessionObject->GetComponent<AR::ARSession>();
    const bool onDevice = Engine::Application::isMobilePlatform();
    for (auto* camera : sessionObject->GetComponentsInChildren<AR::CameraDeviceFrameSource>(true)) {
        camera->gameObject()->SetActive(!onDevice);
    }

    XRUICanvasRoot* toolbarRoot = nullptr;
    Engine::GameObject* toolbarObject = XRUIPrepar::InstantiateCanvasWithXRRoot(TFSRecordToolbarTemplate, &toolbarRoot);
    if (const XRUICanvasRoot* ownRoot = gameObject()->GetComponentInParent<XRUICanvasRoot>(true);
        ownRoot && toolbarRoot) {
        toolbarRoot->CenterCamera = ownRoot->CenterCamera;
    }
    // The root goes with the toolbar at tear-down.
    tfsRecordToolbarGo = toolbarRoot ? toolbarRoot->gameObject() : toolbarObject;
    auto* recordToolbar = toolbarObject->AddComponent<TFSRecordToolbar>();
    tfsRecordToolbar = recordToolbar;
    try {
        recordToolbar->Setup(arSession.Get());
    } catch (const std::exception& error) {
        Engine::Log::Error("{}", error.what());
    }
    recordToolbar->SavePath = folder;
    recordToolbar->FileName = name;
    recordToolbar->RecordStatusChage.Add([this](bool on) { OnRecordStatus(on); });
    recordToolbar->RecordFinish.Add([this](bool success) { OnRecordFinish(success); });
    recordToolbar->RequestPermission.Add(
        [this](MapScene::LocationManager* locations) { RequestLocationPermission(locations); });
}

void TFSRecordTool::OnRecordStatus(bool on) {
    if (on) {
        hasOverLengthMessage = false;
        MessageTip::EnqueueMessage("开始录制 " + name, ShortTip);
        return;
    }
    MessageTip::ClearMessage();
    MessageTip::EnqueueMessage(SavingTip, UntilClearedTip);
}

void TFSRecordTool::OnRecordFinish(bool success) {
    MessageTip::ClearMessage();
    const bool saved = success && Exists(folder + "/" + name) && Exists(folder + "/" + name + ".json");
    MessageTip::EnqueueMessage(saved ? DoneTip : FailedTip, ShortTip);
    // What was recorded stays on the name panel until the next recording is saved.
    const TFSRecordToolbar* recordToolbar = tfsRecordToolbar.Get();
    if (LastRecording && recordToolbar && recordToolbar->LastRecording()) {
        const auto& finished = *recordToolbar->LastRecording();
        LastRecording->SetText(std::string(saved ? "上次录制：" : "上次录制（失败）：") +
                               Validation::RecordingStatusView::FinishedText(finished));
        LastRecording->color =
            saved ? Validation::RecordingStatusView::FinishedColour : Validation::RecordingStatusView::FailedColour;
    }
    ClearRecord();
}

void TFSRecordTool::FinishRecord() {
    if (TFSRecordToolbar* recordToolbar = tfsRecordToolbar.Get()) recordToolbar->Record(false);
}

void TFSRecordTool::ClearRecord() {
    if (LoginPanel) LoginPanel->SetActive(true);
    if (RecordPanel) RecordPanel->SetActive(false);
    if (Engine::GameObject* sessionObject = arSessionGo.Get()) Engine::Destroy(sessionObject);
    if (Engine::GameObject* toolbarObject = tfsRecordToolbarGo.Get()) Engine::Destroy(toolbarObject);
    arSessionGo = nullptr;
    arSession = nullptr;
    tfsRecordToolbarGo = nullptr;
    tfsRecordToolbar = nullptr;
}

void TFSRecordTool::RequestLocationPermission(MapScene::LocationManager* locationManager) {
    if (locationManager == nullptr) return;
    Engine::Ref<MapScene::LocationManager> locations = locationManager;
    switch (Engine::Application::platform()) {
    case Engine::RuntimePlatform::IPhonePlayer: locationManager->SetLocationPermission(Tessel::Optional<bool>()); break;
    case Engine::RuntimePlatform::Android:
        if (Engine::AndroidPermissions::HasUserAuthorizedPermission(Engine::AndroidPermissions::FineLocation)) {
            locationManager->SetLocationPermission(true);
        } else {
            Engine::AndroidPermissions::RequestUserPermission(
                Engine::AndroidPermissions::FineLocation, [locations](Engine::PermissionAnswer answer) {
                    if (MapScene::LocationManager* manager = locations.Get()) {
                        manager->SetLocationPermission(answer == Engine::PermissionAnswer::Granted);
                    }
                });
        }
        break;
    default:
        // No permission dialog on the desktop: the platform location service's switch answers.
        locationManager->SetLocationPermission(MapScene::LocationService::isEnabledByUser());
        break;
    }
    StartCoroutine(PermissionCheck(locations));
}

Engine::Routine TFSRecordTool::PermissionCheck(Engine::Ref<MapScene::LocationManager> locationManager) {
    while (locationManager && locationManager->IsPermissionGranted.OnNone()) co_await Engine::NextFrame{};
    if (!locationManager || locationManager->IsPermissionGranted.Value()) co_return;
    if (arSession) {
        if (AR::DiagnosticsController* overlay = arSession->Diagnostics()) {
            overlay->EnqueueMessage(PermissionRefused, PermissionOverlaySeconds);
        }
    }
    throw std::runtime_error(PermissionRefused);
}

void TFSRecordTool::Update() {
    UpdateStatusLine();
    PlaceRecordPanel();
    if (TFSRecordToolbar* recordToolbar = tfsRecordToolbar.Get();
        recordToolbar && recordToolbar->RecordTime() > OverLengthSeconds && !hasOverLengthMessage) {
        MessageTip::EnqueueMessage(OverLengthTip, OverLengthTipSeconds);
        hasOverLengthMessage = true;
    }
}

void TFSRecordTool::UpdateStatusLine() {
    AR::ARSession* current = arSession.Get();
    if (current == nullptr || !Text) return;
    const AR::ARAssembly* assembly = current->Assembly();
    const std::string source = assembly ? assembly->FrameSourceName() : "-";
    const auto status = current->TrackingStatus();
    Text->SetText(fmt::format("Device Model: {} {}\n{} ({})", Engine::SystemInfo::deviceModel(), deviceModel, source,
                              status.OnSome() ? AR::ToString(status.Value()) : std::string("-")));
}

void TFSRecordTool::PlaceRecordPanel() {
    Engine::GameObject* panel = RecordPanel.Get();
    auto* rect = panel ? panel->GetComponent<Engine::RectTransform>() : nullptr;
    if (rect == nullptr) return;
    Engine::PlaceInSafeArea(*rect, {{0.0f, 0.6f}, {1.0f, 1.0f}});  // the upper 40 % of the screen
}

void TFSRecordTool::OnDestroy() { FinishRecord(); }

}  // namespace Tessel::Vela::Toolbox
