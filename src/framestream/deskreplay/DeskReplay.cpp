#include "framestream/deskreplay/DeskReplay.h"

#include "ar/recording/FramePlayer.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ShapeGraphic.h"
#include "engine/ui/Text.h"
#include "framestream/deskreplay/ReplayKeys.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "localize/Config.h"
#include "localize/LocalizeToolbar.h"
#include "localize/data/ResolveData.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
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
            [this](double timestamp, const AR::Pose& root) { RecordError(timestamp, root, -1); });
    }
}

void DeskReplay::Start() {
    toolbar = gameObject()->GetComponent<TFSPlaybackToolbar>();
    BindControls();
    if (TFSPlaybackToolbar* bar = toolbar.Get()) {
        resolveHandle = bar->ResolveUpdate.Add([this](const Data::ResolveData& record) { OnReplayed(record); });
        openedHandle = bar->Opened.Add([this](const TFSPlaybackToolbar::OpenedRecording& opened) { OnOpened(opened); });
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
    if (nameText) nameText->SetText(std::filesystem::path(recording).filename().string());
}

// Another recording is open (not yet restarted): what was shown for the one before goes.
void DeskReplay::OnOpened(const TFSPlaybackToolbar::OpenedRecording& opened) {
    const std::string& recording = opened.path;
    slotLabels.Emptied(opened.emptiedSlots, std::filesystem::path(opened.previous).filename().string());
    poseError.Load(recording);
    walk.Load(recording, World);
    live.Reset();
    answers.Clear();
    chart.Clear();
    sawPlaying = false;
    if (auto* shown = Engine::GameObject::FindObjectOfType<LocalizeToolbar>()) shown->ClearResolveData();
    ShowRecordingName(recording);
    poseError.Show();
}

// Called right after the tracker took the record's answer (ResolveDataPlayer::Deliver), so its
// answered root is this answer's.
void DeskReplay::OnReplayed(const Data::ResolveData& record) {
    if (!record.frameInput) return;
    const double at = record.frameInput->timestamp;
    answers.Replayed(at, SlotOf(record));
    if (record.response) {
        const auto& instances = record.response->instances;
        walk.Answer(at, record.response->status, instances.empty() ? std::string() : instances.front().blockId);
    }
    if (!poseError.hasGroundTruth() || !record.response ||
        record.response->status != AR::VelaTrackerLocalizationStatus::Found)
        return;
    const auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>();
    if (tracker == nullptr || tracker->AnsweredRootPose().OnNone()) return;
    RecordError(at, tracker->AnsweredRootPose().Value(), SlotOf(record));
}

int DeskReplay::SlotOf(const Data::ResolveData& record) const {
    const TFSPlaybackToolbar* bar = toolbar.Get();
    for (int i = 0; bar != nullptr && i < PlaybackResultSlots::Count; ++i) {
        const ResolveDataPlayer* slot = bar->resultPlayer(i);
        if (slot == nullptr) continue;
        const std::vector<Data::ResolveData>& records = slot->Records();
        if (!records.empty() && &record >= records.data() && &record < records.data() + records.size()) return i;
    }
    return -1;
}

// The error joins the chart and colours the answer's mark.
void DeskReplay::RecordError(double timestamp, const AR::Pose& root, int set) {
    const std::optional<PoseError> error = poseError.Record(timestamp, root);
    if (error) walk.Error(timestamp, error->positionCentimetres);
    const AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (!error || player == nullptr || player->Length() <= 0) return;
    const double at = std::clamp((timestamp - player->StartTimestamp()) / player->Length(), 0.0, 1.0);
    chart.Add({static_cast<float>(at), timestamp, error->positionCentimetres, set});
    answers.ColourByError(timestamp, ReplayErrorChart::ErrorColour(error->positionCentimetres));
}

bool DeskReplay::ShowWorst() {
    TFSPlaybackToolbar* bar = toolbar.Get();
    const AR::FramePlayer* player = PlayerOf(bar);
    const std::optional<ReplayErrorChart::Point> worst = chart.worst();
    if (bar == nullptr || player == nullptr || !worst) {
        ShowSeekMessage("还没有测得位姿误差的回答");
        return false;
    }
    bar->TFSPause();
    SeekTo(static_cast<float>(worst->timestamp - player->StartTimestamp()));
    ShowSeekMessage(fmt::format("最差回答：{:.2f} cm，在 {:.2f} 秒", worst->centimetres,
                                worst->timestamp - player->StartTimestamp()));
    return true;
}

void DeskReplay::ShowSeekMessage(const std::string& text) {
    if (seekMessage) seekMessage->SetText(text);
}

void DeskReplay::SeekToText(const std::string& typed) {
    const AR::FramePlayer* player = PlayerOf(toolbar.Get());
    std::string text = typed;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    float seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)) {
        ShowSeekMessage(fmt::format("“{}”不是秒数：请输入如 1.5 的数字", typed));
        return;
    }
    const float length = player ? player->Length() : 0.0f;
    if (player == nullptr || !player->IsOpen()) {
        ShowSeekMessage("录制还没有打开，无法跳转");
        return;
    }
    if (seconds < 0 || seconds > length) {
        ShowSeekMessage(fmt::format("{:.1f} 秒不在录制内：请输入 0 到 {:.1f} 秒", seconds, length));
        return;
    }
    ShowSeekMessage("");
    SeekTo(seconds);
}

void DeskReplay::BindControls() {
    auto bind = [this](const char* name, auto action) {
        if (auto* button = gameObject()->FindComponentInChildren<Engine::Button>(name, true))
            button->onClick.Add(action);
    };
    bind("StepBack", [this] { Step(-1); });
    bind("StepForward", [this] { Step(1); });
    bind("Slower", [this] { Slower(); });
    bind("Faster", [this] { Faster(); });
    bind("Worst", [this] { ShowWorst(); });
    bind("Seek", [this] {
        if (auto* field = gameObject()->FindComponentInChildren<Engine::InputField>("SeekTime", true)) {
            field->DeactivateInputField();  // the keys are the replay's again
            SeekToText(field->text());
        }
    });
    timeText = gameObject()->FindComponentInChildren<Engine::Text>("PlayerTime", true);
    answers.Bind(gameObject()->FindComponentInChildren<Engine::Text>("Timeline", true),
                 gameObject()->FindComponentInChildren<Engine::Text>("TimelineSummary", true));
    poseError.Bind(gameObject()->FindComponentInChildren<Engine::Text>("AnswerError", true));
    tiles.Bind(gameObject()->FindComponentInChildren<Engine::Text>("TileStatus", true));
    nameText = gameObject()->FindComponentInChildren<Engine::Text>("RecordingName", true);
    seekMessage = gameObject()->FindComponentInChildren<Engine::Text>("SeekMessage", true);
    chart.Bind(gameObject()->FindComponentInChildren<Engine::RectTransform>("ErrorChart", true)
                   ? gameObject()->FindComponentInChildren<Engine::RectTransform>("ErrorChart", true)->gameObject()
                   : nullptr,
               gameObject()->FindComponentInChildren<Engine::Text>("ErrorChartScale", true));
    slotLabels.Bind(gameObject()->FindComponentInChildren<Engine::Text>("TimelineLegend", true),
                    gameObject()->FindComponentInChildren<Engine::Text>("SlotTooltip", true));
    if (Engine::Text* help = gameObject()->FindComponentInChildren<Engine::Text>("KeyHelp", true))
        help->SetText(ReplayKeys::HelpText);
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
    if (ChooseRecording) {
        bar->TFSOpen();
        co_return;
    }
    if (!AutoPlay) {
        bar->Cue();
        cued = true;
        co_return;
    }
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
    double next = Speeds[0];
    for (double s : Speeds) {
        if (s < player->Speed()) next = s;
    }
    player->SetSpeed(next);
}

void DeskReplay::Faster() {
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (player == nullptr) return;
    double next = Speeds[std::size(Speeds) - 1];
    for (auto it = std::rbegin(Speeds); it != std::rend(Speeds); ++it) {
        if (*it > player->Speed()) next = *it;
    }
    player->SetSpeed(next);
}

// The player shows the last frame at or before the time; a time in seconds as a float falls a hair
// short of the frame it names (2.1 reads 2.0999999), which showed the frame before: the answer before
// the worst one, a typed 2.1 the frame at 2.0. A quarter of a millisecond, far under any frame interval,
// lands on the frame named.
void DeskReplay::SeekTo(float seconds) {
    constexpr float OnTheFrameNamed = 0.00025f;
    if (TFSPlaybackToolbar* bar = toolbar.Get()) bar->SeekTo(seconds + OnTheFrameNamed);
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
    HandleKeys();
    if (const TFSPlaybackToolbar* bar = toolbar.Get()) {
        answers.Rebuild(*bar);
        slotLabels.Update(*bar);
    }
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (player && player->FrameCount() > 0) walk.At(player->StartTimestamp() + player->Time());
    if (timeText && player) {
        timeText->SetText(fmt::format("{:.3f} / {:.3f} 秒  ×{:.2f}  {}", player->Time(), player->Length(),
                                      player->Speed(), player->IsPlaying() ? "播放中" : "已暂停"));
    }
    QuitWhenDone();
}

// Not while typing: the keys then belong to the field.
void DeskReplay::HandleKeys() {
    for (const auto* field : gameObject()->GetComponentsInChildren<Engine::InputField>(true)) {
        if (field->isFocused()) return;
    }
    const std::optional<ReplayKey> key = ReplayKeys::Pressed();
    if (!key) return;
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    switch (*key) {
    case ReplayKey::StepBack: Step(-1); break;
    case ReplayKey::StepForward: Step(1); break;
    case ReplayKey::SecondBack:
    case ReplayKey::SecondForward:
        if (player) SeekTo(player->Time() + (*key == ReplayKey::SecondBack ? -1.0f : 1.0f));
        break;
    case ReplayKey::Slower: Slower(); break;
    case ReplayKey::Faster: Faster(); break;
    case ReplayKey::Back:
        if (!BackScene.empty()) Engine::SceneManager::LoadScene(BackScene);
        break;
    }
}

void DeskReplay::QuitWhenDone() {
    if (!QuitAtEnd) return;
    const AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (player == nullptr) return;
    if (player->IsPlaying()) sawPlaying = true;
    const bool playedThrough = sawPlaying && !player->IsPlaying() && player->Time() >= player->Length();
    const bool shownPaused = cued && player->IsOpen();
    if (playedThrough || shownPaused) Engine::Application::Quit();
}

DeskReplay::Summary DeskReplay::summary() const {
    Summary result;
    const TFSPlaybackToolbar* bar = toolbar.Get();
    const AR::FramePlayer* player = PlayerOf(bar);
    result.recording = player ? player->StreamPath().filename().string() : Recording;
    result.playedSeconds = player ? player->Time() : 0.0;
    result.lengthSeconds = player ? player->Length() : 0.0;
    result.answers = answers.marks().size();
    result.replayed = answers.replayed().size();
    result.tilesListed = tiles.listedCount();
    result.tilesLoaded = tiles.loadedCount();
    result.tileFailures = tiles.failures();
    result.tileListingFailed = tiles.listingFailedOnce();
    for (int i = 0; bar && i < PlaybackResultSlots::Count; ++i) {
        if (const ResolveDataPlayer* slot = bar->resultPlayer(i))
            result.refusedRecords.insert(result.refusedRecords.end(), slot->Refused().begin(), slot->Refused().end());
    }
    return result;
}

}  // namespace Tessel::Vela::Validation
