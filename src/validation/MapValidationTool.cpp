// MapValidationTool, the scene's frame: the status and guide lines, the message line, the scan line,
// the top panel in the safe area, the annotations' tint (and their dimming until the first Found
// answer), the occlusion controls and the way out. Session assembly: MapValidationSession.cpp; the
// annotation set: MapValidationAnnotations.cpp.
#include "validation/MapValidationTool.h"

#include "ar/runtime/Log.h"
#include "ar/session/ARSession.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/Log.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/XRSession.h"
#include "localize/Config.h"
#include "localize/LocalizeToolbar.h"
#include "localize/data/LocalTimeStamp.h"
#include "mapscene/BlockHolder.h"
#include "service/Network/Asset.h"
#include "service/account/GlobalConfig.h"
#include "validation/MapValidationLayout.h"
#include "validation/MapValidationStatusLine.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <set>

namespace Tessel::Vela::Validation {

namespace {

constexpr Engine::Color White{1, 1, 1, 1};
constexpr Engine::Color WarningColor{1, 0.5019608f, 0.2509804f, 1};
constexpr Engine::Color ErrorColor{1, 0, 0, 1};
// The tint of a fresh localization, from which TintAnnotations fades to white.
constexpr Engine::Color FoundTint{1, 0.5254902f, 0, 1};

// Local wall-clock time padded to two digits, such as "09:05: ".
std::string ClockPrefix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("{:02}:{:02}: ", local.tm_hour, local.tm_min);
}

bool IsFound(const Tessel::Optional<Data::ResolveData>& latest) {
    return latest.OnSome() && latest.Value().response &&
           latest.Value().response->status == AR::VelaTrackerLocalizationStatus::Found;
}

}  // namespace

AR::ARSession* MapValidationTool::Session() const { return session.Get(); }
LocalizeToolbar* MapValidationTool::Toolbar() const { return localizeToolbar.Get(); }
bool MapValidationTool::ScanLineOn() const { return ScanLine && ScanLine->enabled(); }

void MapValidationTool::Start() {
    // Taken before the download is requested, because LoadAnnotations needs it as the parent of
    // the annotations.
    mapHolder = tracker ? tracker->MapHolder() : nullptr;
    const std::shared_ptr<const Toolbox::MapValidationToolConfig> selected = Toolbox::GlobalConfig::SelectedConfig;
    if (selected && selected->Annotation.OnSome()) {
        // False means requested but not loaded; without an annotation in the configuration the
        // value stays empty and the status shows "-".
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
        // Called directly as well, so mask and setting agree even if giving the toggle its present
        // value raises no event.
        Occlusion(settings.occlusion);
    }
    if (OcclusionInput) {
        OcclusionInput->onValueChanged.Add([this](const std::string& text) { OcclusionRadius(text); });
        OcclusionInput->SetText(std::to_string(settings.occlusionRadius));
        // The text is read back from the field, so the radius applied is the one the user sees.
        OcclusionRadius(OcclusionInput->text());
    }
}

void MapValidationTool::OnSdkLog(int level, const std::string& text) {
    const auto sdkLevel = static_cast<AR::LogLevel>(level);
    const Engine::Color color = sdkLevel == AR::LogLevel::Info      ? White
                                : sdkLevel == AR::LogLevel::Warning ? WarningColor
                                                                    : ErrorColor;
    // One message is held at a time, so a later one replaces it whatever the severity. The
    // timestamp starts the display time that UpdateMessageLine measures.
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

bool MapValidationTool::LocalizationOn() const { return tracker && tracker->ResultPoseType().EnableLocalization; }

void MapValidationTool::RefreshStatus() {
    const AR::ARSession* s = session.Get();
    const AR::ARAssembly* assembly = s ? s->Assembly() : nullptr;
    ValidationStatusFacts facts;
    facts.deviceModelName = Engine::SystemInfo::deviceModel();
    facts.deviceModel = deviceModel;
    facts.frameSource = assembly && assembly->FrameSource ? assembly->FrameSourceName() : std::string("-");
    facts.engineAR = isEngineAR;
    if (engineARSession) facts.engineARState = engineARSession->state();
    if (s) facts.tracking = s->TrackingStatus();
    facts.clsReady = clsReady;
    facts.localizationOn = LocalizationOn();
    facts.annotationReady = annotationReady;
    statusText = ValidationStatusLine(facts);
    if (Text) Text->SetText(statusText);

    ValidationGuideFacts guide;
    guide.clsReady = clsReady;
    guide.localizationOn = facts.localizationOn;
    guide.sessionBroken = sessionBroken;
    guide.located = located;
    guide.annotationReady = annotationReady;
    guide.placedNodes = placedNodes;
    guide.placedRoutes = placedRoutes;
    if (const LocalizeToolbar* toolbar = localizeToolbar.Get();
        toolbar && toolbar->ResolveData().OnSome() && toolbar->ResolveData().Value().response)
        guide.lastAnswer = Tessel::Optional<AR::VelaTrackerLocalizationStatus>::CreateSome(
            toolbar->ResolveData().Value().response->status);
    guideText = ValidationGuideLine(guide);
    if (Guide && Guide->text() != guideText) Guide->SetText(guideText);
}

void MapValidationTool::UpdateMessageLine() {
    if (message.OnNone()) return;
    const Message& shown = message.Value();
    if (Engine::Time::realtimeSinceStartup() - shown.Time > MessageStaySeconds(shown.Color)) {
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

void MapValidationTool::UpdateLocated() {
    const LocalizeToolbar* toolbar = localizeToolbar.Get();
    if (!toolbar) return;
    const Tessel::Optional<Data::ResolveData>& latest = toolbar->ResolveData();
    if (latest.OnNone()) {
        currentResolveFound = false;
    } else if (!currentResolveFound) {
        currentResolveFound = IsFound(latest);
    }
    located = located || currentResolveFound;
}

void MapValidationTool::UpdateScanLine() {
    UpdateLocated();
    const bool on = clsReady.OnSome() && clsReady.Value() && LocalizationOn() && !currentResolveFound;
    if (ScanLine && ScanLine->enabled() != on) ScanLine->SetEnabled(on);
}

void MapValidationTool::UpdateTopPanel() {
    Engine::RectTransform* rect = TopPanel ? TopPanel->GetComponent<Engine::RectTransform>() : nullptr;
    if (!rect) return;
    const PanelAnchors anchors = TopPanelAnchors(Engine::Screen::isPortrait(), Engine::Screen::safeArea(),
                                                 static_cast<float>(Engine::Screen::height()));
    rect->anchorMin = anchors.min;
    rect->anchorMax = anchors.max;
}

void MapValidationTool::Update() {
    UpdateScanLine();
    RefreshStatus();
    UpdateMessageLine();
    UpdateTopPanel();
}

void MapValidationTool::TintAnnotations() {
    LocalizeToolbar* toolbar = localizeToolbar.Get();
    if (annoMaterial && toolbar && toolbar->ResolveData().OnSome()) {
        const Data::ResolveData& latest = toolbar->ResolveData().Value();
        if (IsFound(toolbar->ResolveData())) {
            const double seconds = std::chrono::duration<double>(Data::LocalNow() - latest.Time()).count();
            const float t = static_cast<float>(std::clamp(seconds / 5.0, 0.0, 1.0));
            annoMaterial->SetColor({FoundTint.r, FoundTint.g + (1 - FoundTint.g) * t, t, 1});
        } else {
            annoMaterial->SetColor(White);
        }
    }
    DimUnlocatedAnnotations();
}

void MapValidationTool::DimUnlocatedAnnotations() {
    UpdateLocated();
    if (!located && dimmed) {
        // The tint of a NotFound answer would brighten the shared material again.
        if (annoMaterial) annoMaterial->SetColor(UnlocatedColour);
        return;
    }
    if (located && !dimmed) return;
    MapScene::BlockRootController* root = mapHolder ? mapHolder->BlockRoot() : nullptr;
    if (!root) return;
    // The annotations' templates share a few materials; each is dimmed (or brightened) once.
    std::set<Engine::Material*> materials;
    for (Engine::Renderer* renderer : root->gameObject()->GetComponentsInChildren<Engine::Renderer>(true)) {
        if (renderer->sharedMaterial) materials.insert(renderer->sharedMaterial.get());
    }
    if (materials.empty()) return;
    for (Engine::Material* material : materials) {
        if (located && material == annoMaterial.get()) continue;  // it carries the tint of the answer now
        material->SetColor(located ? White : UnlocatedColour);
    }
    // Annotations placed later take their templates' materials, so the dimming holds for them too;
    // a set placed before any renderer existed is dimmed on the next frame.
    dimmed = !located;
}

void MapValidationTool::Occlusion(bool on) {
    if (OcclusionMask) OcclusionMask->SetActive(on);
    // Changes the settings in memory; they are saved in OnDestroy.
    Config::Instance().occlusion = on;
}

// Applies the typed radius to the mask and the settings. Empty text counts as 0, which shrinks the
// mask to nothing.
void MapValidationTool::OcclusionRadius(const std::string& text) {
    int radius = 0;
    if (!text.empty()) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), radius);
        // The whole text must be consumed, so "12a", "1.5" and numbers too large for an int leave
        // the mask and the setting unchanged.
        if (error != std::errc() || end != text.data() + text.size()) return;  // not a whole number: ignored
    }
    // The scale is twice the radius, a diameter: 3 gives a scale of 6 on each axis.
    if (OcclusionMask) OcclusionMask->transform()->SetLocalScale(glm::vec3(2.0f * static_cast<float>(radius)));
    Config::Instance().occlusionRadius = radius;
}

void MapValidationTool::LoadFirstScene() {
    // The XR loader stops its subsystems by itself once a scene other than the AR scene is loaded.
    Engine::SceneManager::LoadScene(Scenes[0]);
}

void MapValidationTool::OnDestroy() {
    // Released first, so callbacks that arrive during or after the rest of the teardown find the
    // token expired.
    alive.reset();
    AR::Log::resetLogFunc();
    // A failed save is logged and not passed on, so it cannot interrupt the destruction of the
    // object.
    try {
        Config::Instance().Save();
    } catch (const std::exception& error) {
        Engine::Log::Error("MapValidationTool: cannot save the settings: {}", error.what());
    }
}

}  // namespace Tessel::Vela::Validation
