#include "framestream/playback/TFSPlaybackToolbar.h"

#include "ar/display/CameraImageRenderer.h"
#include "ar/frames/OutputFrame.h"
#include "ar/recording/FramePlayer.h"
#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/record/RecordClock.h"
#include "localize/Config.h"
#include "localize/ToolbarSetUp.h"
#include "localize/UtilSession.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/BlockRootController.h"
#include "primitives/EditorDelegate.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>

namespace Tessel::Vela::Validation {
namespace {

constexpr double CustomSessionWarningSeconds = 3.0;
constexpr double EditorOnlyWarningSeconds = 10.0;

std::string EditorOnlyWarning() {
    return fmt::format("{} can only be used in editor. Please remove the tool(s) before build.",
                       TFSPlaybackToolbar::TypeName);
}

}  // namespace

std::string PlaybackProgressText(float position, float length) {
    return RecordClock::Text(position) + " / " + RecordClock::Text(length);
}

TFSPlaybackToolbar::TFSPlaybackToolbar() = default;
TFSPlaybackToolbar::~TFSPlaybackToolbar() = default;

void TFSPlaybackToolbar::Setup(AR::ARSession* arSession) {
    Util::SetUpToolbar(*this, arSession, {session, diagnostics, isReady}, framePlayer, SetupFailure,
                       [](const AR::FramePlayer& player) { return player.gameObject()->activeInHierarchy(); });
}

bool TFSPlaybackToolbar::PlayerActive() const { return framePlayer && framePlayer->gameObject()->activeInHierarchy(); }

void TFSPlaybackToolbar::WarnOutsideEditor() {
    Engine::Log::Warning("{}", EditorOnlyWarning());
    for (const char* name : {"Play", "Pause", "Replay", "Open"}) {
        if (auto* button = gameObject()->FindComponentInChildren<Engine::Button>(name, true)) {
            button->onClick.Add([this] {
                Engine::Log::Warning("{}", EditorOnlyWarning());
                if (diagnostics) diagnostics->EnqueueMessage(EditorOnlyWarning(), EditorOnlyWarningSeconds);
            });
        }
    }
}

void TFSPlaybackToolbar::Start() {
    if (!Engine::Application::isEditor()) {
        WarnOutsideEditor();
        return;
    }
    Util::StartStandalone(TypeName, CustomSessionWarningSeconds, [this](AR::ARSession* s) { Setup(s); });
    if (!isReady) return;
    BindControls();
    Engine::EventSystem::EnsureOne();
    velaTracker = session->gameObject()->GetComponentInChildren<AR::VelaTrackerFrameFilter>(true);
    framePlayer->FilePathType = AR::PathType::Absolute;
    framePlayer->FilePath = Config::Instance().tfsPath;
    overlay.SetUp(TVMMaterial, gameObject());
    if (TVMAlphaSlider) {
        TVMAlphaSlider->SetValueWithoutNotify(Config::Instance().tvmAlpha);
        TVMAlpha(TVMAlphaSlider->value());
    } else {
        TVMAlpha(Config::Instance().tvmAlpha);
    }
    if (Engine::Camera* main = Engine::Camera::main()) {
        main->clearFlags = Engine::CameraClearFlags::SolidColor;
        main->backgroundColor = {0, 0, 0, 1};
    }
    frameUpdateHandle = session->FrameUpdate.Add(
        [this](const AR::OutputFrame& frame) { aspect.Check(frame, session ? session->Assembly() : nullptr); });
    frameChangeHandle =
        session->FrameChange.Add([this](const AR::OutputFrame& frame, const glm::quat&) { OnFrameChange(frame); });
    canvas = gameObject()->GetComponent<Engine::Canvas>();
    SetPlaying(false);
}

void TFSPlaybackToolbar::BindControls() {
    auto button = [this](const char* name, auto action) {
        Engine::Button* found = gameObject()->FindComponentInChildren<Engine::Button>(name, true);
        if (found) found->onClick.Add([this, action] { (this->*action)(); });
        return found;
    };
    TFSPlayButton = button("Play", &TFSPlaybackToolbar::TFSResume);
    TFSPauseButton = button("Pause", &TFSPlaybackToolbar::TFSPause);
    button("Replay", &TFSPlaybackToolbar::TFSRestart);
    button("Open", &TFSPlaybackToolbar::TFSOpen);
    slots.Bind(gameObject(), [this](int index) { OpenResolveData(index); });
    auto toggle = [this](const char* name, auto action) {
        Engine::Toggle* found = gameObject()->FindComponentInChildren<Engine::Toggle>(name, true);
        if (found) found->onValueChanged.Add([this, action](bool on) { (this->*action)(on); });
        return found;
    };
    toggle("TfsControl", &TFSPlaybackToolbar::SwitchCameraImage);
    toggle("TvmControl", &TFSPlaybackToolbar::SwitchTvmDisplay);
    toggle("AnnoControl", &TFSPlaybackToolbar::SwitchAnnotationDisplay);
    LogToggle = gameObject()->FindComponentInChildren<Engine::Toggle>("LogControl", true);
    TVMAlphaSlider = gameObject()->FindComponentInChildren<Engine::Slider>("TVMAlpha", true);
    if (TVMAlphaSlider) TVMAlphaSlider->onValueChanged.Add([this](float value) { TVMAlpha(value); });
    TFSSlider = gameObject()->FindComponentInChildren<Engine::Slider>("TFSProgress", true);
    TfsProgressText = gameObject()->FindComponentInChildren<Engine::Text>("TFSProgress", true);
}

void TFSPlaybackToolbar::AddMeshTile(MapScene::TileMeshHolder* holder) { overlay.AddTile(holder); }

void TFSPlaybackToolbar::SetPlaying(bool playing) {
    if (TFSPlayButton) TFSPlayButton->gameObject()->SetActive(!playing);
    if (TFSPauseButton) TFSPauseButton->gameObject()->SetActive(playing);
}

void TFSPlaybackToolbar::TFSResume() {
    if (!PlayerActive()) return;
    SetPlaying(true);
    StartCoroutine(PreloadAndPlay(true));
}

// A stream whose metadata cannot be loaded (a needed sidecar missing or unreadable) does not play:
// Play shows again and the overlay says why, as it does when the player cannot start. Cued (`play`
// false), the player stays paused at the first frame: the recording's length is known and its first
// picture shows.
Engine::Routine TFSPlaybackToolbar::PreloadAndPlay(bool play) {
    preloading = true;
    std::string failure;
    try {
        co_await framePlayer->PreLoadFrameMeta({});
    } catch (const std::exception& error) {
        failure = error.what();
    }
    preloading = false;
    AR::FramePlayer* player = framePlayer.Get();
    if (player == nullptr) co_return;
    if (!failure.empty()) {
        ShowFailure(fmt::format("无法播放 {}：{}", player->StreamPath().string(), failure));
        if (play) TFSPause();
        co_return;
    }
    if (!player->enabled()) player->SetEnabled(true);
    if (!play) {
        if (player->IsOpen()) player->Seek(0);
        co_return;
    }
    if (!player->Play()) {
        TFSPause();
    } else {
        SetPlaying(true);
    }
}

void TFSPlaybackToolbar::ShowFailure(const std::string& message) {
    Engine::Log::Error("{}", message);
    if (diagnostics) diagnostics->EnqueueMessage(message, FailureSeconds);
}

void TFSPlaybackToolbar::TFSPause() {
    if (!PlayerActive()) return;
    framePlayer->Pause();
    SetPlaying(false);
}

void TFSPlaybackToolbar::TFSRestart() {
    if (!PlayerActive()) return;
    framePlayer->Stop();
    TFSResume();
    slots.Restart();
    if (velaTracker) velaTracker->ResetTracker();
}

void TFSPlaybackToolbar::TFSOpen() {
    const bool wasPlaying = TFSPauseButton && TFSPauseButton->gameObject()->activeSelf();
    TFSPause();
    const auto chosen = EditorDelegate::OpenFilePanel("Open tfs file", "", "tfs");
    if (chosen.OnSome() && !chosen.Value().empty() && framePlayer) {
        StartCoroutine(OpenRecording(chosen.Value(), wasPlaying));
        return;
    }
    if (wasPlaying) TFSResume();
}

// The chosen recording's metadata loads before anything changes: when it cannot be opened (no index,
// a needed sidecar missing or unreadable) the recording played before stays, with its result slots,
// and the overlay says why.
Engine::Routine TFSPlaybackToolbar::OpenRecording(std::string path, bool wasPlaying) {
    const std::string previous = framePlayer->FilePath;
    std::error_code ignored;
    const bool another = !std::filesystem::equivalent(path, framePlayer->StreamPath(), ignored);
    framePlayer->FilePath = path;
    std::string failure;
    try {
        co_await framePlayer->PreLoadFrameMeta({});
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!framePlayer) co_return;
    if (failure.empty() && !std::filesystem::equivalent(framePlayer->OpenStreamPath(), path, ignored))
        failure = "not a frame stream that can be read";
    if (!failure.empty()) {
        framePlayer->FilePath = previous;
        ShowFailure(fmt::format("无法打开 {}：{}", path, failure));
        if (wasPlaying) TFSResume();
        co_return;
    }
    Config::Instance().tfsPath = path;
    OpenedRecording opened{path, previous, {}};
    if (another) {
        for (int i = 0; i < 2; ++i) {
            if (slots.player(i) != nullptr) opened.emptiedSlots.push_back(i);
            UnloadResolveData(i);
        }
    }
    Opened.Raise(opened);
    TFSRestart();
}

void TFSPlaybackToolbar::OpenResolveData(int index) {
    if (index < 0 || index > 1 || !velaTracker) return;
    const auto chosen = EditorDelegate::OpenFilePanel("Resolve Data (List) file", "", "json");
    if (chosen.OnNone() || chosen.Value().empty()) {
        slots.ShowNotLoaded(index);
        return;
    }
    const std::filesystem::path file = chosen.Value();
    const auto config = PlaybackResultSlots::ReadResultSet(file);
    if (!config) {
        slots.ShowNotLoaded(index);
        return;
    }
    LoadResolveData(index, *config, file.stem().string());
}

void TFSPlaybackToolbar::UnloadResolveData(int index) { slots.Unload(index); }

void TFSPlaybackToolbar::LoadResolveData(int index, const ResolveDataPlayer::Config& config, const std::string& name) {
    if (index < 0 || index > 1 || !velaTracker) return;
    slots.Load(
        index, session.Get(), this, config, name,
        [this](double timestamp, const Data::ResolveData* record) {
            if (record == nullptr) {
                if (LogToggle && LogToggle->isOn()) Engine::Log::Warning("no data {}", timestamp);
                return;
            }
            ResolveUpdate.Raise(*record);
        },
        [this, name](int slot, const ResolveDataPlayer& loaded) { SayWhatWasLeftOut(slot, name, loaded); });
}

// A set that gave nothing to replay is shown as not loaded, and the overlay says why; one that left
// records out says how many.
void TFSPlaybackToolbar::SayWhatWasLeftOut(int index, const std::string& name, const ResolveDataPlayer& loaded) {
    const std::size_t refused = loaded.Refused().size();
    if (loaded.Records().empty()) {
        ShowFailure(refused == 0 ? fmt::format("结果 {}（{}）中没有结果记录（*.png.json）", index + 1, name)
                                 : fmt::format("结果 {}（{}）中的 {} 个结果记录都无法使用：{}", index + 1, name,
                                               refused, loaded.Refused().front()));
    } else if (refused > 0) {
        ShowFailure(fmt::format("结果 {}（{}）：{} 个结果记录无法使用，例如 {}", index + 1, name, refused,
                                loaded.Refused().front()));
    }
}

void TFSPlaybackToolbar::Cue() {
    if (PlayerActive()) StartCoroutine(PreloadAndPlay(false));
}

void TFSPlaybackToolbar::TVMAlpha(float value) {
    overlay.alpha = value;
    Config::Instance().tvmAlpha = value;
}

void TFSPlaybackToolbar::SwitchTvmDisplay(bool on) { overlay.hidden = !on; }

void TFSPlaybackToolbar::SwitchCameraImage(bool on) {
    if (!session) return;
    if (auto* renderer = session->gameObject()->GetComponentInChildren<AR::CameraImageRenderer>(true))
        renderer->SetEnabled(on);
}

void TFSPlaybackToolbar::SwitchAnnotationDisplay(bool on) {
    if (!velaTracker) return;
    MapScene::BlockHolder* holder = velaTracker->MapHolder();
    MapScene::BlockRootController* root = holder ? holder->BlockRoot() : nullptr;
    if (root == nullptr) return;
    for (MapScene::AnnotationNode* node : root->gameObject()->GetComponentsInChildren<MapScene::AnnotationNode>(true)) {
        node->gameObject()->SetActive(on);
    }
}

void TFSPlaybackToolbar::SeekTo(float seconds) {
    if (PlayerActive()) framePlayer->Seek(seconds);
}

void TFSPlaybackToolbar::StepFrames(int frames) {
    if (!PlayerActive() || !framePlayer->IsOpen() || framePlayer->FrameCount() < 2) return;
    TFSPause();
    const float perFrame = framePlayer->Length() / static_cast<float>(framePlayer->FrameCount() - 1);
    framePlayer->Seek(framePlayer->Time() + perFrame * static_cast<float>(frames));
}

void TFSPlaybackToolbar::OnFrameChange(const AR::OutputFrame& frame) {
    if (!frame) return;
    AR::InputFrame input = frame.inputFrame();
    if (!input) return;
    const std::shared_ptr<const AR::InputFrameData> played = input.shared();
    input.Release();
    slots.Deliver(played);
}

void TFSPlaybackToolbar::Update() {
    if (!isReady) return;
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Space) && PlayerActive()) {
        if (TFSPlayButton && TFSPlayButton->gameObject()->activeSelf()) {
            TFSResume();
        } else {
            TFSPause();
        }
    }
    if (PlayerActive()) {
        // Played to the end (or stopped by a failure), the player is paused: Play shows again.
        if (!preloading && !framePlayer->IsPlaying() && TFSPauseButton && TFSPauseButton->gameObject()->activeSelf())
            SetPlaying(false);
        const float length = framePlayer->Length();
        const float time = framePlayer->Time();
        if (TFSSlider) {
            TFSSlider->SetMaxValue(length);
            TFSSlider->SetValueWithoutNotify(time);
        }
        if (TfsProgressText) TfsProgressText->SetText(PlaybackProgressText(time, length));
    }
    if (Engine::Input::GetMouseButtonUp(1)) {
        Engine::EventSystem* events = Engine::EventSystem::current();
        if ((events == nullptr || !events->IsPointerOverGameObject()) && canvas) canvas->SetEnabled(!canvas->enabled());
    }
}

void TFSPlaybackToolbar::OnDestroy() {
    if (session) {
        if (frameChangeHandle) session->FrameChange.Remove(frameChangeHandle);
        if (frameUpdateHandle) session->FrameUpdate.Remove(frameUpdateHandle);
    }
    overlay.Unsubscribe();
    if (!isReady) return;
    try {
        Config::Instance().Save();
    } catch (const std::exception& error) {
        Engine::Log::Error("Cannot save the settings: {}", error.what());
    }
    overlay.Clear();
    slots.StopAll();
}

}  // namespace Tessel::Vela::Validation
