#include "validation/MapValidationTool.h"

#include "ar/ARSession.h"
#include "ar/CameraDeviceFrameSource.h"
#include "ar/Log.h"
#include "ar/PlatformFrameSources.h"
#include "ar/TesselController.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Time.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/ARCameraManager.h"
#include "localize/Config.h"
#include "localize/FrameStreamRecordControl.h"
#include "localize/LocalizeToolbar.h"
#include "localize/data/LocalTimeStamp.h"
#include "mapscene/BlockHolder.h"
#include "service/GetRightRequest.h"
#include "service/GlobalConfig.h"
#include "service/Network/Asset.h"
#include "validation/loaders/AnnotationDocumentLoader.h"
#include "validation/tva/TvaDecoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

namespace Tessel::Vela::Validation {

namespace {

constexpr Engine::Color White{1, 1, 1, 1};
constexpr Engine::Color WarningColor{1, 0.5019608f, 0.2509804f, 1};
constexpr Engine::Color ErrorColor{1, 0, 0, 1};
constexpr Engine::Color FoundTint{1, 0.5254902f, 0, 1};

std::string ClockPrefix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("{:02}:{:02}: ", local.tm_hour, local.tm_min);
}

template <typename T> bool Is(const AR::FrameSource* source) { return dynamic_cast<const T*>(source) != nullptr; }

}  // namespace

bool MapValidationTool::HasIndexSuffix(const std::string& name) {
    // "_\(([0-9]+,\s*)*[0-9]+\)$", scanned by hand: whole numbers separated by commas, white space
    // allowed only after a comma.
    if (name.empty() || name.back() != ')') return false;
    const std::size_t open = name.rfind('(');
    if (open == std::string::npos || open == 0 || name[open - 1] != '_') return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t i = open + 1;
    const std::size_t end = name.size() - 1;
    for (;;) {
        const std::size_t start = i;
        while (i < end && isDigit(name[i])) ++i;
        if (i == start) return false;
        if (i == end) return true;
        if (name[i] != ',') return false;
        ++i;
        while (i < end && isSpace(name[i])) ++i;
    }
}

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

AR::ARSession* MapValidationTool::Session() const { return session.Get(); }
LocalizeToolbar* MapValidationTool::Toolbar() const { return localizeToolbar.Get(); }
bool MapValidationTool::ScanLineOn() const { return ScanLine && ScanLine->enabled(); }

void MapValidationTool::Awake() {
    alive = std::make_shared<bool>(true);
    if (Engine::Application::platform() == Engine::RuntimePlatform::Android) {
        try {
            const Engine::AndroidBuildInfo build = Engine::AndroidBuild::Read();
            deviceModel = "(Device = " + build.DEVICE + ", Model = " + build.MODEL + ")";
        } catch (const std::exception& error) {
            deviceModel = error.what();
        }
    }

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
        canvas->SetActive(false);  // present but hidden: the localize toolbar records through it
    }

    OrderFrameSources();
    session->StateChanged.Add([this](AR::SessionState state) { OnSessionState(state); });
    ConfigureTracker();

    std::weak_ptr<bool> living = alive;
    AR::Log::setLogFuncWithScheduler(AR::TesselController::Scheduler(),
                                     [this, living](AR::LogLevel level, const std::string& text) {
                                         if (living.lock()) OnSdkLog(static_cast<int>(level), text);
                                     });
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
        if (auto* tracker = dynamic_cast<AR::MotionTrackerFrameSource*>(source)) {
            tracker->DesiredFocusMode =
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

void MapValidationTool::Start() {
    mapHolder = tracker ? tracker->MapHolder() : nullptr;
    const std::shared_ptr<const Toolbox::MapValidationToolConfig> selected = Toolbox::GlobalConfig::SelectedConfig;
    if (selected && selected->Annotation.OnSome()) {
        annotationReady = Tessel::Optional<bool>::CreateSome(false);
        std::weak_ptr<bool> living = alive;
        Service::Network::Asset::Get(selected->Annotation.Value().TvaUrl, [this, living](const std::string* bytes) {
            if (!living.lock()) return;  // the tool no longer exists
            LoadAnnotations(bytes);
        });
    }
    session->FrameUpdate.Add([this](const AR::OutputFrame&) { TintAnnotations(); });
    const Config& settings = Config::Instance();
    if (OcclusionToggle) {
        OcclusionToggle->onValueChanged.Add([this](bool on) { Occlusion(on); });
        OcclusionToggle->SetIsOn(settings.occlusion);
        Occlusion(settings.occlusion);
    }
    if (OcclusionInput) {
        OcclusionInput->onValueChanged.Add([this](const std::string& text) { OcclusionRadius(text); });
        OcclusionInput->SetText(std::to_string(settings.occlusionRadius));
        OcclusionRadius(OcclusionInput->text());
    }
}

void MapValidationTool::LoadAnnotations(const std::string* bytes) {
    try {
        if (!bytes) throw std::runtime_error("fail to get tva");
        const std::unique_ptr<Tva::ITva> tva = Tva::TvaDecoder::Decode(std::string_view(*bytes));
        if (!mapHolder) throw std::runtime_error("no map holder to place the annotations under");
        LoadAnnotationDocument(
            *tva, *mapHolder,
            [this](const std::string& name, MapScene::GeometryType geometry, const Tessel::Optional<std::string>& f) {
                return MakeNode(name, geometry, f);
            },
            [this](bool directed) { return MakeRoute(directed); });
        annotationReady = Tessel::Optional<bool>::CreateSome(true);
    } catch (const std::exception& error) {
        Engine::Log::Error("{}", error.what());
    }
}

Engine::GameObject* MapValidationTool::MakeNode(const std::string& name, MapScene::GeometryType geometry,
                                                const Tessel::Optional<std::string>& featureType) {
    const Engine::Prefab& shape = geometry == MapScene::GeometryType::Point ? PointNodeTemplate : CubeNodeTemplate;
    Engine::GameObject* copy = shape ? shape.Instantiate() : Engine::GameObject::Create(name);
    copy->SetActive(true);
    copy->SetName(name);
    if (!annoMaterial) {
        Engine::Renderer* renderer = copy->GetComponent<Engine::Renderer>();
        if (!renderer && copy->childCount() > 0) renderer = copy->GetChild(0)->GetComponent<Engine::Renderer>();
        if (renderer) annoMaterial = renderer->sharedMaterial;
    }
    if (featureType.OnSome() && featureType.Value() == "navPointGraph") return copy;
    if (geometry == MapScene::GeometryType::Cube && AxisTemplate) AxisTemplate.Instantiate(copy)->SetActive(true);
    if (HasIndexSuffix(name) || !NamePanelTemplate) return copy;
    Engine::GameObject* label = NamePanelTemplate.Instantiate(copy);
    label->SetActive(true);
    if (Engine::TextMesh* text = label->GetComponentInChildren<Engine::TextMesh>(true)) {
        text->text = name;
        if (LabelDecorator) LabelDecorator(text->gameObject(), label);
    }
    return copy;
}

Engine::GameObject* MapValidationTool::MakeBox(const std::string& name) {
    return MakeNode(name, MapScene::GeometryType::Cube, {});
}

Engine::GameObject* MapValidationTool::MakeRoute(bool directed) {
    const Engine::Prefab& route = directed ? DirectedRouteTemplate : UnDirectedRouteTemplate;
    Engine::GameObject* copy =
        route ? route.Instantiate() : Engine::GameObject::Create(directed ? "DirectedRoute" : "UnDirectedRoute");
    copy->SetActive(true);
    return copy;
}

void MapValidationTool::OnSessionState(AR::SessionState state) {
    if (state != AR::SessionState::Ready) return;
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
    }
    StartCoroutine(ChooseEngineARConfig());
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

void MapValidationTool::OnSdkLog(int level, const std::string& text) {
    const auto sdkLevel = static_cast<AR::LogLevel>(level);
    const Engine::Color color = sdkLevel == AR::LogLevel::Info      ? White
                                : sdkLevel == AR::LogLevel::Warning ? WarningColor
                                                                    : ErrorColor;
    message = Message{text, color, Engine::Time::realtimeSinceStartup()};
    if (sdkLevel == AR::LogLevel::Info) {
        Engine::Log::Info("{}", text);
    } else if (sdkLevel == AR::LogLevel::Warning) {
        Engine::Log::Warning("{}", text);
    } else {
        Engine::Log::Error("{}", text);
    }
}

std::string MapValidationTool::StatusLine() const { return statusText; }

void MapValidationTool::RefreshStatus() {
    const AR::ARSession* s = session.Get();
    const AR::ARAssembly* assembly = s ? s->Assembly() : nullptr;
    const std::string source = assembly && assembly->FrameSource ? assembly->FrameSourceName() : std::string("-");
    std::string state;
    if (isEngineAR) {
        state = "None";
    } else if (s && s->TrackingStatus().OnSome()) {
        state = AR::ToString(s->TrackingStatus().Value());
    } else {
        state = "-";
    }
    const char* localization = clsReady.OnNone()                                         ? "-"
                               : !clsReady.Value()                                       ? "Loading..."
                               : tracker && tracker->ResultPoseType().EnableLocalization ? "ON"
                                                                                         : "OFF";
    const char* annotations = annotationReady.OnNone() ? "-" : annotationReady.Value() ? "Ready" : "Loading...";
    statusText.clear();
    fmt::format_to(std::back_inserter(statusText), "Device Model: {} {}\n{} ({}) | Loc ({}) | Anno ({})",
                   Engine::SystemInfo::deviceModel(), deviceModel, source, state, localization, annotations);
    if (Text) Text->SetText(statusText);
}

void MapValidationTool::UpdateMessageLine() {
    if (message.OnNone()) return;
    const Message& shown = message.Value();
    const bool white = shown.Color.r == 1 && shown.Color.g == 1 && shown.Color.b == 1;
    if (Engine::Time::realtimeSinceStartup() - shown.Time > (white ? 3.0 : 15.0)) {
        message = {};
        if (Text2Panel) Text2Panel->SetActive(false);
        return;
    }
    if (Text2Panel && !Text2Panel->activeSelf()) Text2Panel->SetActive(true);
    if (Text2) {
        Text2->SetText(ClockPrefix() + shown.Text);
        Text2->color = shown.Color;
    }
}

void MapValidationTool::UpdateScanLine() {
    LocalizeToolbar* toolbar = localizeToolbar.Get();
    if (toolbar) {
        const Tessel::Optional<Data::ResolveData>& latest = toolbar->ResolveData();
        if (latest.OnNone()) {
            currentResolveFound = false;
        } else if (!currentResolveFound) {
            currentResolveFound =
                latest.Value().response && latest.Value().response->status == AR::VelaTrackerLocalizationStatus::Found;
        }
    }
    const bool on = clsReady.OnSome() && clsReady.Value() && tracker && tracker->ResultPoseType().EnableLocalization &&
                    !currentResolveFound;
    if (ScanLine && ScanLine->enabled() != on) ScanLine->SetEnabled(on);
}

void MapValidationTool::UpdateTopPanel() {
    Engine::RectTransform* rect = TopPanel ? TopPanel->GetComponent<Engine::RectTransform>() : nullptr;
    if (!rect) return;
    if (Engine::Screen::isPortrait() && Engine::Screen::height() > 0) {
        const float s = Engine::Screen::safeArea().yMin() / static_cast<float>(Engine::Screen::height());
        rect->anchorMin = {0, 0.6f - s};
        rect->anchorMax = {1, 1 - s};
    } else {
        rect->anchorMin = {0, 0.6f};
        rect->anchorMax = {1, 1};
    }
}

void MapValidationTool::Update() {
    RefreshStatus();
    UpdateMessageLine();
    UpdateScanLine();
    UpdateTopPanel();
}

void MapValidationTool::TintAnnotations() {
    LocalizeToolbar* toolbar = localizeToolbar.Get();
    if (!annoMaterial || !toolbar || toolbar->ResolveData().OnNone()) return;
    const Data::ResolveData& latest = toolbar->ResolveData().Value();
    if (latest.response && latest.response->status == AR::VelaTrackerLocalizationStatus::Found) {
        const double seconds = std::chrono::duration<double>(Data::LocalNow() - latest.Time()).count();
        const float t = static_cast<float>(std::clamp(seconds / 5.0, 0.0, 1.0));
        annoMaterial->SetColor({FoundTint.r, FoundTint.g + (1 - FoundTint.g) * t, t, 1});
    } else {
        annoMaterial->SetColor(White);
    }
}

void MapValidationTool::Occlusion(bool on) {
    if (OcclusionMask) OcclusionMask->SetActive(on);
    Config::Instance().occlusion = on;
}

void MapValidationTool::OcclusionRadius(const std::string& text) {
    int radius = 0;
    if (!text.empty()) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), radius);
        if (error != std::errc() || end != text.data() + text.size()) return;  // not a whole number: ignored
    }
    if (OcclusionMask) OcclusionMask->transform()->SetLocalScale(glm::vec3(2.0f * static_cast<float>(radius)));
    Config::Instance().occlusionRadius = radius;
}

void MapValidationTool::LoadFirstScene() {
    // The XR loader stops its subsystems by itself once a scene other than the AR scene is loaded.
    Engine::SceneManager::LoadScene(Scenes[0]);
}

void MapValidationTool::OnDestroy() {
    alive.reset();
    AR::Log::resetLogFunc();
    try {
        Config::Instance().Save();
    } catch (const std::exception& error) {
        Engine::Log::Error("MapValidationTool: cannot save the settings: {}", error.what());
    }
}

}  // namespace Tessel::Vela::Validation
