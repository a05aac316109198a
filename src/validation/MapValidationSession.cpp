// MapValidationTool, session assembly: the AR session from its template with the localize toolbar and
// the hidden record toolbar on it, the frame sources ordered and focused by the settings, the Vela
// tracker pointed at the chosen service, the session's state changes (the engine's own AR layer, and
// what the overlay says about the frame source that was or could not be taken).
#include "validation/MapValidationTool.h"

#include "ar/recording/FramePlayer.h"
#include "ar/runtime/Log.h"
#include "ar/runtime/TesselController.h"
#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/sources/CameraDeviceFrameSource.h"
#include "ar/sources/PlatformFrameSources.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/xr/ARCameraManager.h"
#include "engine/xr/XRSession.h"
#include "localize/Config.h"
#include "localize/FrameStreamRecordControl.h"
#include "localize/LocalizeToolbar.h"
#include "primitives/AndroidDeviceModel.h"
#include "service/account/GetRightRequest.h"
#include "service/account/GlobalConfig.h"

#include <algorithm>
#include <stdexcept>

namespace Tessel::Vela::Validation {

namespace {

template <typename T> bool Is(const AR::FrameSource* source) { return dynamic_cast<const T*>(source) != nullptr; }

constexpr double FrameSourceNoteSeconds = 10.0;
constexpr double NoFrameSourceSeconds = 600.0;

// The active frame sources of the session in the order the session tries them (players only when
// they are the session's picked player, as the picker has it).
std::vector<AR::FrameSource*> TriedFrameSources(const AR::ARSession& session) {
    std::vector<AR::FrameSource*> tried;
    for (AR::FrameSource* source : session.gameObject()->GetComponentsInChildren<AR::FrameSource>(false)) {
        if (!Is<AR::FramePlayer>(source)) tried.push_back(source);
    }
    return tried;
}

std::string Names(const std::vector<AR::FrameSource*>& sources) {
    std::string names;
    for (const AR::FrameSource* source : sources) names += (names.empty() ? "" : ", ") + source->DisplayName();
    return names.empty() ? std::string("画面来源") : names;
}

}  // namespace

Tessel::Optional<std::array<int, 4>> MapValidationTool::FrameSourceOrder(int androidar, int arkitarcore) {
    // MotionTracker, EngineAR, ARCore, ARKit
    if (androidar == 0) {
        return Tessel::Optional<std::array<int, 4>>::CreateSome(arkitarcore == 0 ? std::array{4, 3, 1, 2}
                                                                                 : std::array{4, 1, 3, 2});
    }
    if (androidar == 1) {
        return Tessel::Optional<std::array<int, 4>>::CreateSome(arkitarcore == 0 ? std::array{1, 4, 2, 3}
                                                                                 : std::array{1, 2, 4, 3});
    }
    return {};
}

void MapValidationTool::Awake() {
    alive = std::make_shared<bool>(true);
    deviceModel = AndroidDeviceModelText();
    AssembleSession();
    OrderFrameSources();
    session->StateChanged.Add([this](AR::SessionState state) { OnSessionState(state); });
    ConfigureTracker();

    std::weak_ptr<bool> living = alive;
    AR::Log::setLogFuncWithScheduler(AR::TesselController::Scheduler(),
                                     [this, living](AR::LogLevel level, const std::string& text) {
                                         if (living.lock()) OnSdkLog(static_cast<int>(level), text);
                                     });
}

void MapValidationTool::AssembleSession() {
    if (!ARSessionTemplate) throw std::logic_error("MapValidationTool: no ARSessionTemplate set in the scene");
    Engine::GameObject* sessionObject = ARSessionTemplate.Instantiate();
    sessionObject->SetActive(true);
    session = sessionObject->GetComponent<AR::ARSession>();
    if (!session) throw std::logic_error("MapValidationTool: the ARSessionTemplate has no ARSession");
    tracker = sessionObject->GetComponentInChildren<AR::VelaTrackerFrameFilter>(true);
    if (PrepareSession) PrepareSession(session.Get());

    if (LocalizeToolbarTemplate) {
        Engine::GameObject* canvas = LocalizeToolbarTemplate.Instantiate();
        canvas->SetActive(true);
        LocalizeToolbar* toolbar = canvas->AddComponent<LocalizeToolbar>();
        toolbar->LocalizationDomain = Network.localizationDomain;
        toolbar->Setup(session.Get());
        localizeToolbar = toolbar;
    }
    if (TFSRecordToolbarTemplate) {
        Engine::GameObject* canvas = TFSRecordToolbarTemplate.Instantiate();
        canvas->SetActive(true);
        recordToolbar = canvas->GetComponentInChildren<FrameStreamRecordControl>(true);
        if (recordToolbar) {
            recordToolbar->Setup(session.Get());
        } else {
            Engine::Log::Error("MapValidationTool: the record toolbar template has no record toolbar");
        }
        // Present but hidden: only its canvas is switched off. The object stays active, so the toolbar
        // starts (its recording folder, sidecar writer and sensors) and the localize toolbar records
        // through it.
        if (auto* drawn = canvas->GetComponent<Engine::Canvas>()) drawn->SetEnabled(false);
    }
}

void MapValidationTool::OrderFrameSources() {
    const Config& settings = Config::Instance();
    Engine::GameObject* root = session->gameObject();
    const bool mobile = Engine::Application::isMobilePlatform();
    const Tessel::Optional<std::array<int, 4>> order = FrameSourceOrder(settings.androidar, settings.arkitarcore);
    std::vector<std::pair<int, Engine::GameObject*>> placed;
    for (AR::FrameSource* source : root->GetComponentsInChildren<AR::FrameSource>(true)) {
        Engine::GameObject* object = source->gameObject();
        if (Is<AR::CameraDeviceFrameSource>(source)) {
            object->SetActive(!mobile);
        } else if (Is<AR::AREngineFrameSource>(source)) {
            object->SetActive(settings.arengine == 0);
        } else if (order.OnSome()) {
            const std::array<int, 4>& at = order.Value();
            if (Is<AR::MotionTrackerFrameSource>(source)) placed.emplace_back(at[0], object);
            if (Is<AR::EngineARFrameSource>(source)) placed.emplace_back(at[1], object);
            if (Is<AR::ARCoreFrameSource>(source)) placed.emplace_back(at[2], object);
            if (Is<AR::ARKitFrameSource>(source)) placed.emplace_back(at[3], object);
        }
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, object] : placed) {
        if (object->parent() == root) object->transform()->SetSiblingIndex(std::min(index, root->childCount() - 1));
    }
    // Focus, from the settings.
    const bool autoFocus = settings.autoFocus;
    for (AR::FrameSource* source : root->GetComponentsInChildren<AR::FrameSource>(true)) {
        if (auto* motion = dynamic_cast<AR::MotionTrackerFrameSource*>(source)) {
            motion->DesiredFocusMode =
                autoFocus ? AR::MotionTrackerCameraFocusMode::ContinousAuto : AR::MotionTrackerCameraFocusMode::Medium;
        } else if (auto* arcore = dynamic_cast<AR::ARCoreFrameSource*>(source)) {
            arcore->AutoFocus = autoFocus;
        } else if (auto* arkit = dynamic_cast<AR::ARKitFrameSource*>(source)) {
            arkit->AutoFocus = autoFocus;
        } else if (auto* arengine = dynamic_cast<AR::AREngineFrameSource*>(source)) {
            arengine->AutoFocus = autoFocus;
        }
    }
}

void MapValidationTool::ConfigureTracker() {
    const std::shared_ptr<const Toolbox::MapValidationToolConfig> selected = Toolbox::GlobalConfig::SelectedConfig;
    if (!selected || selected->CLSInfo.OnNone() || !tracker) return;
    clsReady = Tessel::Optional<bool>::CreateSome(false);
    const Service::CLSInfo& cls = selected->CLSInfo.Value();
    AR::VelaLocalizationServiceConfig service{cls.ServerAddress, cls.Access.APIKey, cls.Access.APISecret, cls.AppID};
    if (selected->CLSAddressReplacement.OnSome()) service.ServerAddress = selected->CLSAddressReplacement.Value();
    tracker->SetUseGlobalServiceConfig(false);
    tracker->SetServiceConfig(service);
    AR::FallbackOptions fallbacks = tracker->Fallbacks();
    fallbacks.AllowNonTfsRemote = Toolbox::GlobalConfig::AllowNoTfsRemote;
    tracker->SetFallbacks(fallbacks);
    tracker->SetEnabled(true);
    clsReady = Tessel::Optional<bool>::CreateSome(true);

    auto rights = std::make_shared<Service::GetRightRequest>(Network);
    rights->Token(Toolbox::GlobalConfig::Token.OnSome() ? Toolbox::GlobalConfig::Token.Value() : std::string());
    Engine::Ref<AR::VelaTrackerFrameFilter> target = tracker;
    rights->Send([target, rights](bool granted) {
        if (!target) return;
        target->SetRequestMessage(granted && Config::Instance().eToggle
                                      ? Tessel::Optional<std::string>::CreateSome(R"({"tprofile":"1"})")
                                      : Tessel::Optional<std::string>{});
    });
}

void MapValidationTool::OnSessionState(AR::SessionState state) {
    if (state == AR::SessionState::Broken) {
        sessionBroken = true;
        ReportFrameSource();
        return;
    }
    if (state != AR::SessionState::Ready) return;
    ReportFrameSource();
    const AR::ARAssembly* assembly = session->Assembly();
    isEngineAR = assembly && assembly->FrameSource && Is<AR::EngineARFrameSource>(assembly->FrameSource.Get());
    if (!isEngineAR) return;
    if (ScanLine) ScanLine->gameObject()->SetActive(false);
    if (AddScanLine && assembly->Camera) ScanLine = AddScanLine(assembly->Camera->gameObject());
    const bool autoFocus = Config::Instance().autoFocus;
    for (const Engine::Ref<Engine::GameObject>& object : EngineARObjects) {
        if (!object) continue;
        object->SetActive(true);
        for (auto* manager : object->GetComponentsInChildren<Engine::XR::ARCameraManager>(true)) {
            manager->autoFocusRequested = autoFocus;
        }
        if (!engineARSession) engineARSession = object->GetComponentInChildren<Engine::XR::XRSession>(true);
    }
    StartCoroutine(ChooseEngineARConfig());
}

void MapValidationTool::ReportFrameSource() {
    AR::DiagnosticsController* overlay = session ? session->Diagnostics() : nullptr;
    if (!overlay) return;
    const std::vector<AR::FrameSource*> tried = TriedFrameSources(*session);
    const AR::ARAssembly* assembly = session->Assembly();
    const AR::FrameSource* taken = assembly ? assembly->FrameSource.Get() : nullptr;
    // The desktop's camera is the source a map builder expects; the phone and glasses sources are
    // passed over on every desktop and need no word.
    const AR::FrameSource* camera = nullptr;
    for (const AR::FrameSource* source : tried) {
        if (source == taken) break;
        if (!camera && Is<AR::CameraDeviceFrameSource>(source)) camera = source;
    }
    if (!taken) {
        // One line in the screen's language, naming what was tried and the way out.
        overlay->EnqueueMessage("没有画面来源（" + (camera ? std::string("未找到摄像头") : Names(tried) + " 均不可用") +
                                    "）：用 --frame-source synthetic 打开合成画面",
                                NoFrameSourceSeconds);
        return;
    }
    if (camera) {
        overlay->EnqueueMessage("未找到摄像头，使用 " + taken->DisplayName() + " 画面", FrameSourceNoteSeconds);
    }
}

Engine::Routine MapValidationTool::ChooseEngineARConfig() {
    Engine::XR::ARCameraManager* manager = nullptr;
    for (const Engine::Ref<Engine::GameObject>& object : EngineARObjects) {
        if (object && !manager) manager = object->GetComponentInChildren<Engine::XR::ARCameraManager>(true);
    }
    if (!manager) co_return;
    Engine::Ref<Engine::XR::ARCameraManager> camera = manager;
    if (!camera->subsystemRunning().value_or(false)) co_await Engine::NextFrame{};
    for (;;) {
        if (!camera) co_return;
        const auto offered = camera->GetConfigurations();
        if (offered && !offered->empty()) {
            for (const Engine::XR::XRCameraConfiguration& configuration : *offered) {
                if (configuration.width >= 960) {
                    camera->SetCurrentConfiguration(configuration);
                    break;
                }
            }
            co_return;
        }
        co_await Engine::NextFrame{};
    }
}

}  // namespace Tessel::Vela::Validation
