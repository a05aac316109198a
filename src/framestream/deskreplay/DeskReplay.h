// DeskReplay: what the desk replay adds to the playback toolbar for a map builder at a desk — the
// recording, result folders and map tiles given on the command line, playback speed (0.25× to 4×),
// frame steps, seeking to a typed time, a precise position line, and the answers along the recording.
// Its parts, each in its own file: ReplayTimeline (one mark per answer under the progress slider),
// ReplayPoseError (for a recording with ground truth, the error of the last Found answer), ReplayTiles
// (the map's mesh tiles, read and downloaded), ReplayLiveLocalization (without saved results, the
// replay localizes live against the map service; its answers join the timeline as they come) and
// ReplayWalk (for a recording with ground truth, the walk seen from above with its answers).
//
// ReplayErrorChart (the pose error of each measured answer over the recording, the worst one press
// away) and ReplaySlotLabels (the two result sets told apart) show what the parts measured; ReplayKeys
// are its keys.
//
// Controls, found by name below the toolbar (each optional): buttons "StepBack", "StepForward",
// "Slower", "Faster", "Worst" (to the answer with the largest pose error), "Seek" (to the seconds
// typed into the input field "SeekTime"; "SeekMessage" says why a text is no time of the recording);
// texts "PlayerTime" ("1.250 / 2.000 秒  ×1.00  播放中"), "Timeline", "TimelineSummary", "AnswerError",
// "TileStatus", "TimelineLegend", "SlotTooltip", "ErrorChartScale", the object "ErrorChart", the shape
// graphic "WalkPicture" and the text "WalkCaption" (see the parts), "RecordingName" (the open
// recording's file name) and "KeyHelp" (the keys).
//
// Opened paused (AutoPlay off), the replay shows the recording's first frame and its length. With
// QuitAtEnd the app quits once the recording has played to its end (opened paused: once it shows).
//
// Everything here follows the recording that is open: when Open opens another one, its ground truth is
// read, the marks, replayed answers and pose error of the one before are dropped, and its name shown.
//
// Ownership: a component of the playback toolbar's object; owns its parts. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "framestream/deskreplay/ReplayErrorChart.h"
#include "framestream/deskreplay/ReplayLiveLocalization.h"
#include "framestream/deskreplay/ReplayPoseError.h"
#include "framestream/deskreplay/ReplaySlotLabels.h"
#include "framestream/deskreplay/ReplayTiles.h"
#include "framestream/deskreplay/ReplayTimeline.h"
#include "framestream/deskreplay/ReplayWalk.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "service/NetworkSettings.h"
#include "service/catalogue/CLSInfo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Engine {
class Text;
}

namespace Tessel::Vela::Validation {

namespace Data {
class ResolveData;
}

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
    std::filesystem::path World;  // the vela-localcloud world of the recording: its tags in the walk picture
    bool QuitAtEnd = false;
    bool ChooseRecording = false;  // the toolbar's Open panel comes up at the start
    std::string BackScene;         // Escape loads it; empty: Escape does nothing

    // What the replay got and what it could not have, for the summary of a command-line run.
    struct Summary {
        std::string recording;
        double playedSeconds = 0;
        double lengthSeconds = 0;
        std::size_t answers = 0;
        std::size_t replayed = 0;
        std::size_t tilesListed = 0;
        std::size_t tilesLoaded = 0;
        std::vector<std::string> tileFailures;
        std::vector<std::string> refusedRecords;  // of both result sets
        bool tileListingFailed = false;
    };
    Summary summary() const;

    void SetSpeed(double factor);
    void Slower();
    void Faster();
    void SeekTo(float seconds);
    void Step(int frames);
    // Seeks to the typed text: a number of seconds within the recording, else "SeekMessage" says why.
    void SeekToText(const std::string& text);
    // Pauses at the frame of the answer with the largest pose error; false when none was measured.
    bool ShowWorst();

    using Mark = ReplayTimeline::Mark;
    static Engine::Color StatusColour(AR::VelaTrackerLocalizationStatus status) {
        return ReplayTimeline::StatusColour(status);
    }
    const std::vector<Mark>& timeline() const { return answers.marks(); }
    // Frame timestamps of the saved answers replayed so far (since the last jump back), in replay order.
    const std::vector<double>& replayed() const { return answers.replayed(); }
    // Tiles that could not be had, with the reason.
    const std::vector<std::string>& tileFailures() const { return tiles.failures(); }
    // The error of the last replayed Found answer (recordings with ground truth).
    const std::optional<PoseError>& answerError() const { return poseError.last(); }
    const std::vector<ReplayErrorChart::Point>& errors() const { return chart.points(); }
    TFSPlaybackToolbar* playbackToolbar() const { return toolbar.Get(); }
    // The open recording's walk seen from above (ReplayWalk); empty without ground truth.
    const std::optional<WalkPicture>& walkPicture() const { return walk.picture(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Routine AfterToolbarStarts();
    void BindControls();
    void OnReplayed(const Data::ResolveData& record);
    void OnOpened(const TFSPlaybackToolbar::OpenedRecording& opened);
    void ShowRecordingName(const std::string& recording);
    // `set`: the result slot the answer was saved in, -1 for a live answer.
    void RecordError(double timestamp, const AR::Pose& placedRoot, int set);
    // The result slot holding `record`, -1 when none does.
    int SlotOf(const Data::ResolveData& record) const;
    void HandleKeys();
    void QuitWhenDone();
    void ShowSeekMessage(const std::string& text);

    Engine::Ref<TFSPlaybackToolbar> toolbar;
    Engine::Ref<Engine::Text> timeText;
    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::Text> seekMessage;
    ReplayTimeline answers;
    ReplayErrorChart chart;
    ReplaySlotLabels slotLabels;
    ReplayPoseError poseError;
    ReplayTiles tiles;
    ReplayLiveLocalization live;
    ReplayWalk walk;
    Engine::EventHandle resolveHandle, openedHandle;
    bool sawPlaying = false;
    bool cued = false;
};

}  // namespace Tessel::Vela::Validation
