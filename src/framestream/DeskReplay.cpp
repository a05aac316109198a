#include "framestream/DeskReplay.h"

#include "ar/FramePlayer.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ShapeGraphic.h"
#include "engine/ui/Text.h"
#include "framestream/TFSPlaybackToolbar.h"
#include "localize/Config.h"
#include "localize/LocalizeToolbar.h"
#include "localize/data/ResolveData.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>

namespace Tessel::Vela::Validation {
namespace {

AR::FramePlayer* PlayerOf(const TFSPlaybackToolbar* toolbar) { return toolbar ? toolbar->player() : nullptr; }

}  // namespace

void DeskReplay::Awake() {
    if (!Recording.empty()) Config::Instance().tfsPath = Recording;
    tiles.LoadFiles(Tiles);
    // Before the toolbar starts, so the tracker is enabled with the service when the session assembles.
    if (MapService && ResultFolders.empty()) {
        live.Start(
            *MapService,
            [this](const AR::VelaTrackerLocalizationResponse& response) {
                const auto& data = response.data();
                walk.Answer(data.frame->timestamp, data.status,
                            data.instances.empty() ? std::string() : data.instances.front().blockId());
                return answers.AddLive(PlayerOf(toolbar.Get()), data.frame->timestamp, data.status);
            },
            [this](double timestamp, const AR::Pose& root) { RecordError(timestamp, root); });
    }
}

void DeskReplay::Start() {
    toolbar = gameObject()->GetComponent<TFSPlaybackToolbar>();
    BindControls();
    if (TFSPlaybackToolbar* bar = toolbar.Get()) {
        resolveHandle = bar->ResolveUpdate.Add([this](const Data::ResolveData& record) { OnReplayed(record); });
        openedHandle = bar->Opened.Add([this](const std::string& recording) { OnOpened(recording); });
    }
    const std::string recording = Recording.empty() ? Config::Instance().tfsPath : Recording;
    poseError.Load(recording);
    walk.Load(recording, World);
    ShowRecordingName(recording);
    poseError.Show();
    tiles.ShowStatus();
    if (MapService) {
        Engine::Ref<DeskReplay> self = this;
        tiles.Download(*MapService, Network, [self](MapScene::TileMeshHolder* holder) {
            if (TFSPlaybackToolbar* bar = self ? self->toolbar.Get() : nullptr) bar->AddMeshTile(holder);
        });
    }
    StartCoroutine(AfterToolbarStarts());
}

void DeskReplay::ShowRecordingName(const std::string& recording) {
    // Shows the last part of the path: recordings/run7 appears as run7.
    if (nameText) nameText->SetText(std::filesystem::path(recording).filename().string());
}

// Another recording is open (not yet restarted): what was shown for the one before goes.
void DeskReplay::OnOpened(const std::string& recording) {
    poseError.Load(recording);
    walk.Load(recording, World);
    live.Reset();
    answers.Clear();
    if (auto* shown = Engine::GameObject::FindObjectOfType<LocalizeToolbar>()) shown->ClearResolveData();
    ShowRecordingName(recording);
    poseError.Show();
}

// Called right after the tracker took the record's answer (ResolveDataPlayer::Deliver), so its
// answered root is this answer's.
void DeskReplay::OnReplayed(const Data::ResolveData& record) {
    if (!record.frameInput) return;
    const double at = record.frameInput->timestamp;
    answers.Replayed(at);
    if (record.response) {
        const auto& instances = record.response->instances;
        walk.Answer(at, record.response->status, instances.empty() ? std::string() : instances.front().blockId);
    }
    if (!poseError.hasGroundTruth() || !record.response ||
        record.response->status != AR::VelaTrackerLocalizationStatus::Found)
        return;
    const auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>();
    if (tracker == nullptr || tracker->AnsweredRootPose().OnNone()) return;
    RecordError(at, tracker->AnsweredRootPose().Value());
}

void DeskReplay::RecordError(double timestamp, const AR::Pose& placedRoot) {
    poseError.Record(timestamp, placedRoot);
    if (poseError.last()) walk.Error(timestamp, poseError.last()->positionCentimetres);
}

void DeskReplay::BindControls() {
    auto bind = [this](const char* name, auto action) {
        if (auto* button = gameObject()->FindComponentInChildren<Engine::Button>(name, true)) button->onClick.Add(action);
    };
    bind("StepBack", [this] { Step(-1); });
    bind("StepForward", [this] { Step(1); });
    bind("Slower", [this] { Slower(); });
    bind("Faster", [this] { Faster(); });
    bind("Seek", [this] {
        auto* field = gameObject()->FindComponentInChildren<Engine::InputField>("SeekTime", true);
        if (!field) return;
        float seconds = 0;
        const std::string& text = field->text();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size()) SeekTo(seconds);
    });
    timeText = gameObject()->FindComponentInChildren<Engine::Text>("PlayerTime", true);
    answers.Bind(gameObject()->FindComponentInChildren<Engine::Text>("Timeline", true),
                 gameObject()->FindComponentInChildren<Engine::Text>("TimelineSummary", true));
    poseError.Bind(gameObject()->FindComponentInChildren<Engine::Text>("AnswerError", true));
    tiles.Bind(gameObject()->FindComponentInChildren<Engine::Text>("TileStatus", true));
    nameText = gameObject()->FindComponentInChildren<Engine::Text>("RecordingName", true);
    walk.Bind(gameObject()->FindComponentInChildren<Engine::ShapeGraphic>("WalkPicture", true),
              gameObject()->FindComponentInChildren<Engine::Text>("WalkCaption", true));
}

Engine::Routine DeskReplay::AfterToolbarStarts() {
    co_await Engine::NextFrame{};
    TFSPlaybackToolbar* bar = toolbar.Get();
    if (bar == nullptr || !bar->ready()) co_return;
    if (live.active()) ReplayLiveLocalization::Resume();
    for (std::size_t i = 0; i < bar->ResolveDataFolder.size(); ++i) {
        if (Engine::Button* folder = bar->ResolveDataFolder[i].Get()) folder->gameObject()->SetActive(true);
    }
    for (std::size_t i = 0; i < ResultFolders.size() && i < 2; ++i) {
        ResolveDataPlayer::Config config;
        config.folders = {ResultFolders[i]};
        config.stabilizer = true;
        bar->LoadResolveData(static_cast<int>(i), config, std::filesystem::path(ResultFolders[i]).filename().string());
    }
    if (!AutoPlay) co_return;
    // Play once the answers are in, so that the first frames get theirs too.
    Engine::WaitUntil loaded{[this] {
        const TFSPlaybackToolbar* current = toolbar.Get();
        if (current == nullptr) return true;
        for (int i = 0; i < 2; ++i) {
            if (const ResolveDataPlayer* slot = current->resultPlayer(i); slot && !slot->loaded()) return false;
        }
        return true;
    }};
    co_await loaded;
    if (TFSPlaybackToolbar* current = toolbar.Get()) current->TFSResume();
}

void DeskReplay::SetSpeed(double factor) {
    if (AR::FramePlayer* player = PlayerOf(toolbar.Get())) player->SetSpeed(factor);
}

void DeskReplay::Slower() {
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (player == nullptr) return;
    // Relies on Speeds being in rising order: the last entry below the current speed wins. Were
    // they 0.5, 1 and 2, a player at 1 would go to 0.5, and one at 0.5 would stay there because no
    // entry is lower.
    double next = Speeds[0];
    for (double s : Speeds) {
        if (s < player->Speed()) next = s;
    }
    player->SetSpeed(next);
}

void DeskReplay::Faster() {
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (player == nullptr) return;
    // The mirror of Slower: walking down from the top, the last entry still above the current
    // speed is the next one up. With 0.5, 1 and 2, a player at 0.5 gets 1, and one at 2 stays at
    // 2.
    double next = Speeds[std::size(Speeds) - 1];
    for (auto it = std::rbegin(Speeds); it != std::rend(Speeds); ++it) {
        if (*it > player->Speed()) next = *it;
    }
    player->SetSpeed(next);
}

void DeskReplay::SeekTo(float seconds) {
    if (TFSPlaybackToolbar* bar = toolbar.Get()) bar->SeekTo(seconds);
}

void DeskReplay::Step(int frames) {
    if (TFSPlaybackToolbar* bar = toolbar.Get()) bar->StepFrames(frames);
}

void DeskReplay::OnDestroy() {
    if (TFSPlaybackToolbar* bar = toolbar.Get()) {
        if (resolveHandle) bar->ResolveUpdate.Remove(resolveHandle);
        if (openedHandle) bar->Opened.Remove(openedHandle);
    }
    live.Stop();
}

void DeskReplay::Update() {
    if (const TFSPlaybackToolbar* bar = toolbar.Get()) answers.Rebuild(*bar);
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (player && player->FrameCount() > 0) walk.At(player->StartTimestamp() + player->Time());
    if (timeText && player) {
        timeText->SetText(fmt::format("t={:.3f} s / {:.3f} s  x{:.2f}  {}", player->Time(), player->Length(),
                                      player->Speed(), player->IsPlaying() ? "playing" : "paused"));
    }
}

}  // namespace Tessel::Vela::Validation
