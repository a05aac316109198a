// DeskReplay: what the desk replay adds to the playback toolbar for a map builder at a desk — the
// recording, result folders and map tiles given on the command line, playback speed (0.25× to 4×),
// frame steps, seeking to a typed time, a precise position line, and a timeline under the progress
// slider with one mark per saved answer, coloured by its status.
//
// Controls, found by name below the toolbar (each optional): buttons "StepBack", "StepForward",
// "Slower", "Faster", "Seek" (to the seconds typed into the input field "SeekTime"); texts
// "PlayerTime" ("t=1.250 s / 2.000 s  x1.00  playing"), "Timeline" (the marks are Image children
// of its object, placed by anchors, coloured by status: StatusColour), "TimelineSummary" ("12
// answers, 9 Found, replayed 4"; without it the Timeline text shows it) and "AnswerError": for a
// recording with ground truth, how far the last replayed Found answer put the map from where it truly
// is ("pose error 0.42 cm, 0.05°"), "RecordingName" (the open recording's file name) and "TileStatus" ("map tiles: 1 of
// 6, 3 not had, 2 coming"). Tiles are read when the component wakes, before the toolbar starts, and held under the
// session's map holder as children of their block
// ("<block id>.glb"), so they move with the located map. With a localization service set, the tiles its maps list
// (TvmUrl) are downloaded as well and join the mesh overlay as they arrive; a tile that cannot be had is logged and
// counted, the replay goes on. Without saved results the replay then also localizes live against that service: its
// answers are marked on the timeline as they come (and their pose error shown), beside the saved ones.
//
// Everything here follows the recording that is open: when Open opens another one, its ground truth is
// read, the marks, replayed answers and pose error of the one before are dropped, and its name shown.
// Saved answers whose frames lie outside the open recording are not marked, only counted ("3 saved
// for another recording").
//
// Ownership: a component of the playback toolbar's object. Thread affinity: main thread.
#pragma once

#include "ar/VelaTrackerLocalizationStatus.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "localize/PoseError.h"
#include "service/BlockClusterData.h"
#include "service/CLSInfo.h"
#include "service/NetworkSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine {
class HttpRequest;
class Text;
}  // namespace Tessel::Engine
namespace Tessel::MapScene {
class TileMeshHolder;
}
namespace Tessel::AR {
class VelaTrackerLocalizationResponse;
}

namespace Tessel::Vela::Validation {

namespace Data {
class ResolveData;
}
class TFSPlaybackToolbar;

class DeskReplay : public Engine::Component {
public:
    // Speeds the "Slower" and "Faster" buttons step through.
    static constexpr double Speeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};

    // Set before the component wakes.
    std::string Recording;                             // played at the start; empty: the last one opened
    std::vector<std::string> ResultFolders;            // up to two result folders, loaded into the slots
    std::vector<std::string> Tiles;                    // .glb tiles named after their block
    std::optional<Vela::Service::CLSInfo> MapService;  // its maps' tiles are downloaded (signed in already)
    Vela::Service::NetworkSettings Network =
        Vela::Service::NetworkSettings::Defaults();  // where MapService's hosts are
    bool AutoPlay = true;

    void SetSpeed(double factor);
    void Slower();
    void Faster();
    void SeekTo(float seconds);
    void Step(int frames);

    // Marks on the timeline, one per loaded answer: its place (0..1 of the stream) and its status.
    struct Mark {
        float at = 0;
        AR::VelaTrackerLocalizationStatus status = AR::VelaTrackerLocalizationStatus::UnknownError;
        bool live = false;  // an answer of the service during this replay, not a saved one
    };
    // Found green, NotFound amber, WakingUp grey-blue, limits and time-outs violet, errors red.
    static Engine::Color StatusColour(AR::VelaTrackerLocalizationStatus status);
    const std::vector<Mark>& timeline() const { return marks; }
    // Frame timestamps of the saved answers replayed so far (since the last jump back), in replay order.
    const std::vector<double>& replayed() const { return replayedTimestamps; }
    // Tiles that could not be read, with the reason.
    const std::vector<std::string>& tileFailures() const { return failures; }
    // The error of the last replayed Found answer (recordings with ground truth).
    const std::optional<PoseError>& answerError() const { return lastError; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Routine AfterToolbarStarts();
    void LoadTiles();
    void BindControls();
    void RebuildTimeline();
    void ShowTimelineText();
    void OnReplayed(const Data::ResolveData& record);
    void OnOpened(const std::string& recording);
    void LoadGroundTruth(const std::string& recording);
    void ShowRecordingName(const std::string& recording);
    void DownloadTiles();
    void LocalizeLive();
    void OnLiveAnswer(const AR::VelaTrackerLocalizationResponse& response);
    void OnPlaced();
    void AddTick(const Mark& mark);
    void ShowError();
    void OnBlocks(const std::vector<Vela::Service::BlockClusterData>& clusters);
    void OnTile(const std::string& blockId, const std::string& url, const std::string* bytes);
    // Places a tile under its block of the map holder; the holder, or nullptr when the bytes are no tile.
    MapScene::TileMeshHolder* AddTile(const std::string& blockId, const std::string& source, std::string_view bytes);
    void ShowTileStatus();

    Engine::Ref<TFSPlaybackToolbar> toolbar;
    Engine::Ref<Engine::Text> timeText;
    Engine::Ref<Engine::Text> timelineText;
    Engine::Ref<Engine::Text> summaryText;
    Engine::Ref<Engine::Text> errorText;
    Engine::Ref<Engine::Text> nameText;
    std::optional<LocalizationAccuracy> accuracy;
    std::optional<PoseError> lastError;
    Engine::Ref<Engine::Text> tileText;
    std::vector<std::shared_ptr<Engine::HttpRequest>> downloads;
    std::size_t tilesListed = 0;
    std::size_t tilesLoaded = 0;
    std::size_t tilesEnded = 0;  // downloads that ended, well or not
    bool listingFailed = false;
    std::optional<double> liveTimestamp;  // of the live answer whose placement comes next
    Engine::EventHandle liveHandle, placedHandle;
    std::vector<Mark> marks;
    std::vector<std::string> failures;
    std::size_t marksFromRecords = 0;
    std::size_t foreignRecords = 0;  // loaded answers whose frames are not in the open recording
    std::vector<double> replayedTimestamps;
    int foundMarks = 0;
    Engine::EventHandle resolveHandle, openedHandle;
};

}  // namespace Tessel::Vela::Validation
