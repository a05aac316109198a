/*
 * Runs a recorded session on the desktop with map tiles around it, and shows how its localization
 * answers fare. Tiles from disk and the optional live localization are set up in Awake; Start then
 * finds the controls, listens to the playback toolbar, loads the ground truth and begins
 * downloading the service's tiles. Saved answers come through the toolbar as they are replayed,
 * live ones through the tracker, first as a raw answer and then as a placement. Both feed the same
 * marks and pose error, which the labels show. A coroutine loads the result folders once the
 * toolbar is ready, and Update keeps the timeline and clock current.
 */
#include "framestream/DeskReplay.h"

#include "ar/FramePlayer.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/AtomicFile.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/UrlText.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/TFSPlaybackToolbar.h"
#include "localize/Config.h"
#include "localize/LocalizeToolbar.h"
#include "localize/data/ResolveData.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/TileMeshGlb.h"
#include "mapscene/TileMeshHolder.h"
#include "service/CLS.h"
#include "service/Network/Asset.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace Tessel::Vela::Validation {
namespace {

// Gives null when nothing has that name, and the users of the result check for it, so a scene may
// leave out a button or label and lose just that function.
template <class T> T* FindNamed(Engine::GameObject* root, std::string_view name) {
    for (T* candidate : root->GetComponentsInChildren<T>(true)) {
        if (candidate->gameObject()->name() == name) return candidate;
    }
    return nullptr;
}

AR::FramePlayer* PlayerOf(const TFSPlaybackToolbar* toolbar) { return toolbar ? toolbar->player() : nullptr; }

}  // namespace

void DeskReplay::Awake() {
    // An empty Recording leaves the configured path alone, and Start falls back to that path in
    // the same way.
    if (!Recording.empty()) Config::Instance().tfsPath = Recording;
    LoadTiles();
    LocalizeLive();
}

// Before the toolbar starts, so the tracker is enabled with the service when the session assembles.
void DeskReplay::LocalizeLive() {
    auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>(true);
    // Saved results take precedence: with result folders given, nothing is localized live even if
    // a service is set.
    if (!MapService || !ResultFolders.empty() || tracker == nullptr) return;
    if (MapService->ServerAddress.empty()) {
        Engine::Log::Warning("service {} has no server address: the replay does not localize", MapService->AppID);
        return;
    }
    tracker->SetUseGlobalServiceConfig(false);
    tracker->SetServiceConfig(
        {MapService->ServerAddress, MapService->Access.APIKey, MapService->Access.APISecret, MapService->AppID});
    // The handlers are added before the tracker is enabled, so no answer can slip by unseen. A set
    // liveHandle also tells AfterToolbarStarts that this replay localizes live.
    liveHandle = tracker->LocalizationUpdateRaw.Add(
        [this](const AR::VelaTrackerLocalizationResponse& response) { OnLiveAnswer(response); });
    placedHandle = tracker->LocalizationUpdate.Add([this](const AR::VelaTrackerLocalizationUpdate&) { OnPlaced(); });
    tracker->SetEnabled(true);
}

void DeskReplay::OnLiveAnswer(const AR::VelaTrackerLocalizationResponse& response) {
    const auto& data = response.data();
    // Cleared before anything else, so that an answer which is not Found, or has no frame, cannot
    // leave an older time behind for OnPlaced to pair with the wrong pose.
    liveTimestamp.reset();
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (!data.frame || player == nullptr || player->Length() <= 0) return;
    // The place on the timeline runs from 0 to 1. For a recording that starts at 100 and lasts 20
    // s, a frame stamped 105 lands at 0.25. The length was checked above, as it is the divisor
    // here.
    const double at = (data.frame->timestamp - player->StartTimestamp()) / player->Length();
    const Mark mark{static_cast<float>(std::clamp(at, 0.0, 1.0)), data.status, true};
    marks.push_back(mark);
    // Counted on as live answers arrive; RebuildTimeline counts afresh from all marks, so the two
    // must use the same test.
    foundMarks += mark.status == AR::VelaTrackerLocalizationStatus::Found ? 1 : 0;
    AddTick(mark);
    ShowTimelineText();
    if (mark.status == AR::VelaTrackerLocalizationStatus::Found) liveTimestamp = data.frame->timestamp;
}

// After the tracker placed the map for the live answer OnLiveAnswer saw.
void DeskReplay::OnPlaced() {
    // Without a waiting Found answer or ground truth there is nothing to measure.
    if (!liveTimestamp || !accuracy) return;
    const auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>();
    if (tracker == nullptr || tracker->AnsweredRootPose().OnNone()) return;
    lastError = accuracy->Record(*liveTimestamp, tracker->AnsweredRootPose().Value());
    // The time is used up here, so a further placement without a new Found answer does not record
    // the same frame twice.
    liveTimestamp.reset();
    ShowError();
}

void DeskReplay::LoadTiles() {
    for (const std::string& path : Tiles) {
        // Counted before reading, so a file that cannot be read still shows up in the total. One
        // bad tile does not stop the rest; its message waits in failures and is logged after the
        // loop, along with those AddTile adds.
        ++tilesListed;
        const auto bytes = Engine::ReadFile(path);
        if (!bytes) {
            failures.push_back(path + ": cannot be read");
            continue;
        }
        // The file name without its extension serves as the block id: maps/ab12.glb belongs to
        // block ab12.
        if (AddTile(std::filesystem::path(path).stem().string(), path, *bytes)) ++tilesLoaded;
    }
    for (const auto& failure : failures) Engine::Log::Error("map tile {}", failure);
}

// Parses the tile and hangs it under its block. Null goes together with a new entry in failures,
// and callers rely on that to report the reason.
MapScene::TileMeshHolder* DeskReplay::AddTile(const std::string& blockId, const std::string& source,
                                              std::string_view bytes) {
    try {
        // Parsing comes before any object is created, so a broken tile leaves no empty object in
        // the scene.
        auto mesh = std::make_shared<const MapScene::TileMesh>(
            MapScene::ReadGlbTile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
        auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>(true);
        Engine::GameObject* parent = nullptr;
        // Under the tracker's map holder the tile shares its block's place in the map; with no
        // tracker in the scene it is created without a parent.
        if (tracker) parent = tracker->MapHolder()->Hold({.ID = blockId}, MapScene::LocalTransform{})->gameObject();
        Engine::GameObject* tileObject = Engine::GameObject::Create("Tile " + blockId, parent);
        auto* holder = tileObject->AddComponent<MapScene::TileMeshHolder>();
        holder->Mesh = std::move(mesh);
        holder->TileUrl = source;
        return holder;
    } catch (const MapScene::TileMeshError& error) {
        failures.push_back(source + ": " + error.what());
        return nullptr;
    }
}

void DeskReplay::DownloadTiles() {
    if (!MapService) return;
    auto cls = std::make_shared<Vela::Service::CLS>(*MapService, false, Network);
    // The answer may come after this component is destroyed, so the callback holds a Ref and
    // checks it instead of using the bare pointer. It also holds cls, which keeps the service
    // object alive until the listing has been answered.
    Engine::Ref<DeskReplay> self = this;
    cls->GetBlocks(
        [self, cls](Optional<std::vector<Vela::Service::BlockClusterData>> clusters,
                    Optional<Vela::Service::Network::PageInfo>) {
            DeskReplay* replay = self.Get();
            if (replay == nullptr) return;
            if (clusters.OnNone()) {
                replay->listingFailed = true;
                Engine::Log::Error("map tiles: the maps of {} cannot be listed", cls->Info.AppID);
                replay->ShowTileStatus();
                return;
            }
            replay->OnBlocks(clusters.Value());
        },
        Optional<std::string>::CreateNone(), Optional<Vela::Service::Network::PageInfo>::CreateNone());
    ShowTileStatus();
}

void DeskReplay::OnBlocks(const std::vector<Vela::Service::BlockClusterData>& clusters) {
    Engine::Ref<DeskReplay> self = this;
    for (const auto& cluster : clusters) {
        for (const auto& tile : cluster.Tiles) {
            // Tiles without a mesh address are left out of the total as well, so they never show
            // as missing.
            if (tile.Tile.TvmUrl.empty()) continue;
            // Answers name a block by its storage uuid, so the tile hangs under that.
            const std::string blockId = tile.Tile.UUID.empty() ? cluster.Shell.ID : tile.Tile.UUID;
            const std::string url = tile.Tile.TvmUrl;
            ++tilesListed;
            // The number of entries in downloads is the number of downloads begun; ShowTileStatus
            // subtracts the ended ones from it to tell how many are still coming.
            downloads.push_back(Vela::Service::Network::Asset::Get(url, [self, blockId, url](const std::string* bytes) {
                if (DeskReplay* replay = self.Get()) replay->OnTile(blockId, url, bytes);
            }));
        }
    }
    ShowTileStatus();
}

void DeskReplay::OnTile(const std::string& blockId, const std::string& url, const std::string* bytes) {
    const std::string shown = Engine::RedactUrl(url);
    // Counts successes and failures alike, so the number still coming falls to zero even when some
    // downloads fail.
    ++tilesEnded;
    if (bytes == nullptr) {
        failures.push_back(shown + ": cannot be downloaded");
        Engine::Log::Error("map tile {}: cannot be downloaded", shown);
    } else if (MapScene::TileMeshHolder* holder = AddTile(blockId, url, *bytes)) {
        ++tilesLoaded;
        // Tiles read from disk were created in Awake, before the toolbar was looked up; one that
        // arrives now has to be handed to it.
        if (TFSPlaybackToolbar* bar = toolbar.Get()) bar->AddMeshTile(holder);
    } else {
        Engine::Log::Error("map tile {}", failures.back());
    }
    ShowTileStatus();
}

void DeskReplay::ShowTileStatus() {
    if (!tileText) return;
    // With 2 tiles from disk and 3 downloads, of which one loaded, one failed and one is under
    // way, the text reads "map tiles: 3 of 5, 1 not had, 1 coming".
    std::string text = fmt::format("map tiles: {} of {}", tilesLoaded, tilesListed);
    if (!failures.empty()) text += fmt::format(", {} not had", failures.size());
    if (tilesEnded < downloads.size()) text += fmt::format(", {} coming", downloads.size() - tilesEnded);
    if (listingFailed) text += ", the service's maps cannot be listed";
    tileText->SetText(text);
}

void DeskReplay::Start() {
    toolbar = gameObject()->GetComponent<TFSPlaybackToolbar>();
    // Must come before the Show calls below, which do nothing until their labels have been found.
    BindControls();
    if (TFSPlaybackToolbar* bar = toolbar.Get()) {
        resolveHandle = bar->ResolveUpdate.Add([this](const Data::ResolveData& record) { OnReplayed(record); });
        openedHandle = bar->Opened.Add([this](const std::string& recording) { OnOpened(recording); });
    }
    const std::string recording = Recording.empty() ? Config::Instance().tfsPath : Recording;
    LoadGroundTruth(recording);
    ShowRecordingName(recording);
    ShowError();
    // Reports the tiles from disk even when there is no service, in which case DownloadTiles
    // returns without touching the label.
    ShowTileStatus();
    DownloadTiles();
    StartCoroutine(AfterToolbarStarts());
}

void DeskReplay::LoadGroundTruth(const std::string& recording) {
    // Emptied first, so a recording without ground truth, or one whose truth fails to load, never
    // shows or adds to the error of the one before. A failed load is just a warning; the replay
    // goes on and the error label stays blank.
    accuracy.reset();
    lastError.reset();
    if (recording.empty()) return;
    try {
        if (auto truth = GroundTruthTrack::Load(recording)) accuracy.emplace(std::move(truth));
    } catch (const std::exception& error) {
        Engine::Log::Warning("no ground truth from {}: {}", recording, error.what());
    }
}

void DeskReplay::ShowRecordingName(const std::string& recording) {
    // Shows the last part of the path: recordings/run7 appears as run7.
    if (nameText) nameText->SetText(std::filesystem::path(recording).filename().string());
}

// Another recording is open (not yet restarted): what was shown for the one before goes.
void DeskReplay::OnOpened(const std::string& recording) {
    LoadGroundTruth(recording);
    // A placement still to come for the old recording must not be measured against the new ground
    // truth.
    liveTimestamp.reset();
    replayedTimestamps.clear();
    marks.clear();
    foundMarks = 0;
    foreignRecords = 0;
    // The largest size_t means that nothing has been counted yet. Without it, a new recording with
    // the same number of records would be stopped by the early return in RebuildTimeline and get
    // no ticks.
    marksFromRecords = static_cast<std::size_t>(-1);  // rebuilt for the new recording's span
    if (Engine::GameObject* line = timelineText ? timelineText->gameObject() : nullptr) {
        for (Engine::GameObject* child : line->children()) Engine::Destroy(child);
    }
    if (auto* answers = Engine::GameObject::FindObjectOfType<LocalizeToolbar>()) answers->ClearResolveData();
    ShowRecordingName(recording);
    ShowError();
    ShowTimelineText();
}

// Called right after the tracker took the record's answer (ResolveDataPlayer::Deliver), so its
// answered root is this answer's.
void DeskReplay::OnReplayed(const Data::ResolveData& record) {
    if (!record.frameInput) return;
    const double at = record.frameInput->timestamp;
    // The list stays in rising order and covers the current pass only. After 1.0, 2.0 and 3.0, an
    // answer at 1.5 empties it and the count starts again at 1.
    if (!replayedTimestamps.empty() && at < replayedTimestamps.back()) replayedTimestamps.clear();  // a jump back
    replayedTimestamps.push_back(at);
    ShowTimelineText();
    // The replayed count above takes in every answer with a frame; the pose error needs a Found
    // one, as the others give no pose to compare.
    if (!accuracy || !record.response || record.response->status != AR::VelaTrackerLocalizationStatus::Found) return;
    const auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>();
    if (tracker == nullptr || tracker->AnsweredRootPose().OnNone()) return;
    lastError = accuracy->Record(at, tracker->AnsweredRootPose().Value());
    ShowError();
}

// Empty for a recording without ground truth; "pose error -" until its first Found answer.
void DeskReplay::ShowError() {
    if (!errorText) return;
    if (!accuracy) {
        errorText->SetText("");
        return;
    }
    errorText->SetText(lastError ? fmt::format("pose error {:.2f} cm, {:.2f}°", lastError->positionCentimetres,
                                               lastError->rotationDegrees)
                                 : std::string("pose error -"));
}

// Found is green, NotFound amber, WakingUp pale blue, and the time-out and rate limits share
// violet. UnknownError takes the red at the end, as does a saved record without a response, which
// RebuildTimeline marks with that status.
Engine::Color DeskReplay::StatusColour(AR::VelaTrackerLocalizationStatus status) {
    using Status = AR::VelaTrackerLocalizationStatus;
    switch (status) {
    case Status::Found: return {0.2f, 0.85f, 0.3f, 1.0f};
    case Status::NotFound: return {1.0f, 0.72f, 0.1f, 1.0f};
    case Status::WakingUp: return {0.55f, 0.65f, 0.85f, 1.0f};
    case Status::RequestTimeout:
    case Status::RequestIntervalTooLow:
    case Status::QpsLimitExceeded: return {0.7f, 0.35f, 0.95f, 1.0f};
    case Status::UnknownError: break;
    }
    return {0.95f, 0.25f, 0.2f, 1.0f};
}

void DeskReplay::BindControls() {
    auto bind = [this](const char* name, auto action) {
        if (auto* button = FindNamed<Engine::Button>(gameObject(), name)) button->onClick.Add(action);
    };
    bind("StepBack", [this] { Step(-1); });
    bind("StepForward", [this] { Step(1); });
    bind("Slower", [this] { Slower(); });
    bind("Faster", [this] { Faster(); });
    bind("Seek", [this] {
        auto* field = FindNamed<Engine::InputField>(gameObject(), "SeekTime");
        if (!field) return;
        float seconds = 0;
        const std::string& text = field->text();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // Seeks only when the whole field is a number: "12.5" seeks to 12.5, while "12s" or an
        // empty field is ignored rather than seeking to a half-read value.
        if (error == std::errc() && end == text.data() + text.size()) SeekTo(seconds);
    });
    // These names must match the objects in the scene. A label that is not found stays null and
    // the methods that write to it pass it over.
    timeText = FindNamed<Engine::Text>(gameObject(), "PlayerTime");
    timelineText = FindNamed<Engine::Text>(gameObject(), "Timeline");
    summaryText = FindNamed<Engine::Text>(gameObject(), "TimelineSummary");
    errorText = FindNamed<Engine::Text>(gameObject(), "AnswerError");
    tileText = FindNamed<Engine::Text>(gameObject(), "TileStatus");
    nameText = FindNamed<Engine::Text>(gameObject(), "RecordingName");
}

Engine::Routine DeskReplay::AfterToolbarStarts() {
    // Waits a frame so that the toolbar's own Start has run. If it is still not ready, nothing
    // below happens, neither loading results nor playing.
    co_await Engine::NextFrame{};
    TFSPlaybackToolbar* bar = toolbar.Get();
    if (bar == nullptr || !bar->ready()) co_return;
    if (liveHandle) {
        // Localizing live: the localize toolbar starts paused ("暂停定位" on); switch it off as a user would.
        for (auto* toggle : Engine::GameObject::FindObjectsOfType<Engine::Toggle>(true)) {
            if (toggle->gameObject()->name() == "ResolveToggle") toggle->SetIsOn(false);
        }
    }
    for (std::size_t i = 0; i < bar->ResolveDataFolder.size(); ++i) {
        if (Engine::Button* folder = bar->ResolveDataFolder[i].Get()) folder->gameObject()->SetActive(true);
    }
    // The toolbar is used with two result slots, so folder 0 goes to slot 0, folder 1 to slot 1,
    // and further folders are ignored.
    for (std::size_t i = 0; i < ResultFolders.size() && i < 2; ++i) {
        ResolveDataPlayer::Config config;
        config.folders = {ResultFolders[i]};
        config.stabilizer = true;
        bar->LoadResolveData(static_cast<int>(i), config, std::filesystem::path(ResultFolders[i]).filename().string());
    }
    if (!AutoPlay) co_return;
    // Play once the answers are in, so that the first frames get theirs too.
    Engine::WaitUntil loaded{[this] {
        // The toolbar is looked up again on each check because it may be destroyed during the
        // wait; returning true then ends the wait, and the check after it skips playing. A slot
        // without a player has nothing to wait for.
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

void DeskReplay::RebuildTimeline() {
    TFSPlaybackToolbar* bar = toolbar.Get();
    AR::FramePlayer* player = PlayerOf(bar);
    // The length is a divisor below, so a recording that is not open or has no span must not get
    // any further.
    if (bar == nullptr || player == nullptr || !player->IsOpen() || player->Length() <= 0) return;
    std::size_t records = 0;
    for (int i = 0; i < 2; ++i) {
        if (const ResolveDataPlayer* slot = bar->resultPlayer(i); slot && slot->loaded())
            records += slot->Records().size();
    }
    // Update calls this every frame, and comparing the number of loaded records keeps it cheap:
    // the marks and their objects are rebuilt only when a result set has been loaded or has gone.
    if (records == marksFromRecords) return;
    marksFromRecords = records;
    // Live marks exist nowhere else, so they are kept; saved ones are read again from the records.
    std::erase_if(marks, [](const Mark& mark) { return !mark.live; });
    foreignRecords = 0;
    // A frame's answer lies within the recording; a little slack for timestamps rounded when saved.
    constexpr double Slack = 0.001;
    const double span = player->Length();
    for (int i = 0; i < 2; ++i) {
        const ResolveDataPlayer* slot = bar->resultPlayer(i);
        if (!slot || !slot->loaded()) continue;
        for (const Data::ResolveData& record : slot->Records()) {
            // A record without a frame has no time to place it by, so it is left out and not
            // counted as foreign either.
            if (!record.frameInput) continue;
            const double since = record.frameInput->timestamp - player->StartTimestamp();
            // For a recording of 20 s starting at 100, a stamp of 120.0005 is within the slack and
            // is clamped to the end, while 120.5 counts as saved for another recording.
            if (since < -Slack || since > span + Slack) {
                ++foreignRecords;
                continue;
            }
            const double at = since / span;
            const auto status =
                record.response ? record.response->status : AR::VelaTrackerLocalizationStatus::UnknownError;
            marks.push_back({static_cast<float>(std::clamp(at, 0.0, 1.0)), status});
        }
    }
    foundMarks = 0;
    // Counted over the whole list because the live marks that stayed belong to the total too.
    for (const Mark& mark : marks) foundMarks += mark.status == AR::VelaTrackerLocalizationStatus::Found ? 1 : 0;
    if (Engine::GameObject* line = timelineText ? timelineText->gameObject() : nullptr) {
        // This removes the live ticks as well, so the loop below has to draw all marks again, not
        // just the saved ones.
        for (Engine::GameObject* child : line->children()) Engine::Destroy(child);
        for (const Mark& mark : marks) AddTick(mark);
    }
    ShowTimelineText();
}

// A saved answer's tick fills the timeline's height; a live one its upper half, so both show.
void DeskReplay::AddTick(const Mark& mark) {
    Engine::GameObject* line = timelineText ? timelineText->gameObject() : nullptr;
    if (line == nullptr) return;
    Engine::GameObject* tick = Engine::GameObject::Create(mark.live ? "LiveMark" : "Mark", line);
    auto* rect = tick->AddComponent<Engine::RectTransform>();
    // Equal left and right anchors pin the tick to one spot: a mark at 0.25 stands a quarter of
    // the way along. The size then adds 4 units of width and no height, leaving the height to the
    // vertical anchors.
    rect->anchorMin = {mark.at, mark.live ? 0.5f : 0.0f};
    rect->anchorMax = {mark.at, 1.0f};
    rect->sizeDelta = {4.0f, 0.0f};
    tick->AddComponent<Engine::Image>()->color = StatusColour(mark.status);
}

void DeskReplay::ShowTimelineText() {
    // Prefers the separate summary label and writes on the timeline itself only when the scene has
    // none. The first number includes live answers, so 12 marks of which 2 are live read "12
    // answers, 9 Found, replayed 4, 2 live".
    if (Engine::Text* shown = summaryText ? summaryText.Get() : timelineText.Get()) {
        const auto live = std::count_if(marks.begin(), marks.end(), [](const Mark& mark) { return mark.live; });
        std::string text =
            fmt::format("{} answers, {} Found, replayed {}", marks.size(), foundMarks, replayedTimestamps.size());
        if (live > 0) text += fmt::format(", {} live", live);
        if (foreignRecords > 0) text += fmt::format(", {} saved for another recording", foreignRecords);
        shown->SetText(text);
    }
}

void DeskReplay::OnDestroy() {
    // The handlers capture this component, so they must be taken off any toolbar or tracker that
    // outlives it. Either may already be gone, hence the checks.
    if (TFSPlaybackToolbar* bar = toolbar.Get()) {
        if (resolveHandle) bar->ResolveUpdate.Remove(resolveHandle);
        if (openedHandle) bar->Opened.Remove(openedHandle);
    }
    if (auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>(true)) {
        if (liveHandle) tracker->LocalizationUpdateRaw.Remove(liveHandle);
        if (placedHandle) tracker->LocalizationUpdate.Remove(placedHandle);
    }
}

void DeskReplay::Update() {
    // Asked every frame because result folders finish loading at some later moment and are noticed
    // here by their record count.
    RebuildTimeline();
    AR::FramePlayer* player = PlayerOf(toolbar.Get());
    if (timeText && player) {
        timeText->SetText(fmt::format("t={:.3f} s / {:.3f} s  x{:.2f}  {}", player->Time(), player->Length(),
                                      player->Speed(), player->IsPlaying() ? "playing" : "paused"));
    }
}

}  // namespace Tessel::Vela::Validation
