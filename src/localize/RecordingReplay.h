// RecordingReplay: replays a frame-stream recording through the Vela tracker against one localization
// service, the way the validation toolbars do it at a desk: the toolbars' own session (Util) with the
// frame player on the recording, and a LocalizeToolbar made from its template on that session, so
// answers are turned into records and saved by the very component the AR scene uses. The replay
// drives the toolbar through its controls: "ResolveToggle" off (localize), "StabilizerToggle" off
// (place the map at each answer, not smoothed), "SaveToggle" on when a results folder is given.
//
//   RecordingReplay replay(options);        // builds the session and the toolbar
//   replay.Run();                           // plays to the end (or options.maxSeconds) on the frame loop
//   replay.Answers(); replay.Summary();
//
// The replay is paced by the recording, so that it sends the same frames on any machine and at any
// speed: the playback holds while an answer is awaited, the interval between requests counts
// recording seconds (the tracker's paceByFrameTime), and every step of the frame loop moves the
// recording by 1/60 s. By default Run steps as fast as the answers come (the simulated clock; while
// it holds it sleeps a little between steps instead of spinning); with realTime it steps on the real
// clock at 60 steps a second with each step at most 1/60 s, as a user watching it would see it. Either
// way the same frames go out and a slow step holds the recording instead of skipping frames. The
// requests start only at the slots of options.slots (RequestSlots.h), so that replays side by side stay
// under their group's rate: once the tracker has chosen a frame, its request waits for the next slot
// of this replay (the frame stays the one chosen), however late the playback got there. Response times
// are the exchanges' own, as the HTTP client measured them (VelaTracker.h), not whole frame steps.
// Run restores the frame loop's clock when it ends; after the playback it waits for the answer of the
// last frame sent and for the pictures still being written. A recording without
// its sidecar (recovered after a crash) plays with no sensor readings for its frames. Failures of the
// recording (no index, an unreadable sidecar, the player cannot play) and a session without its
// tracker or player throw ReplayError with a message for the user.
//
// Ownership: owns nothing of the scene; the objects it made are the scene's. Thread affinity: main thread.
#pragma once

#include "ar/frames/Pose.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "ar/tracker/VelaTrackerSettings.h"
#include "base/HttpRequest.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "localize/PoseError.h"
#include "localize/RequestSlots.h"
#include "primitives/Optional.h"
#include "service/NetworkSettings.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::AR {
class ARSession;
class FramePlayer;
class VelaTrackerFrameFilter;
class VelaTrackerLocalizationResponse;
}  // namespace Tessel::AR

namespace Tessel::Vela::Validation {

class LocalizeToolbar;

class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReplayAnswer {
    std::size_t index = 0;
    AR::VelaTrackerLocalizationStatus status = AR::VelaTrackerLocalizationStatus::UnknownError;
    Tessel::Optional<double> frameTimestamp;
    Tessel::Optional<double> serverResponseDuration;
    Tessel::Optional<double> serverCalculationDuration;
    std::optional<Engine::HttpTimings> exchange;  // the HTTP client's parts of the exchange, when it had an answer
    std::string errorMessage;
    bool noAnswer = false;  // a client-side failure: nothing came back from the service
    struct Block {
        std::string id;
        std::string name;
    };
    std::vector<Block> blocks;
    AR::Pose blockRoot;                  // world pose of the map's block root once the answer was applied
    std::optional<PoseError> poseError;  // Found, in a recording with ground truth (localize/PoseError.h)
    // Found, for a frame with a tracked pose: where the camera was in the located block's frame by this
    // answer (blockRoot⁻¹ · the frame's tracking pose).
    std::optional<AR::Pose> cameraInBlock;
    // In a recording with ground truth: where the camera truly was in the block's frame at that frame.
    std::optional<AR::Pose> trueCameraInBlock;
    std::optional<std::filesystem::path> record;   // with a results folder
    std::optional<std::filesystem::path> picture;  // written by the toolbar's worker
};

struct ReplaySummary {
    std::size_t answers = 0;
    std::map<std::string, int> statuses;
    double foundRatio = 0;
    std::optional<double> medianResponseSeconds;
    double recordingSeconds = 0;
    double playedSeconds = 0;
    std::size_t frames = 0;
    // Answers in error: the exchange failed (UnknownError: no connection, an HTTP error, an answer
    // that does not read) or went unanswered (RequestTimeout). The service's own "not now" answers —
    // WakingUp, RequestIntervalTooLow, QpsLimitExceeded — are not errors.
    std::size_t answersInError = 0;
    // Answers the service refused for the client's pace (QpsLimitExceeded, RequestIntervalTooLow):
    // they say nothing about the map.
    std::size_t refusedForPace = 0;
    // With a results folder: records and pictures that could not be written (disk full, a folder
    // that went away, a frame without a picture).
    std::size_t recordsNotWritten = 0;
    std::size_t picturesNotWritten = 0;
    // Answers whose handling threw (a record that could not be made, ...): logged, counted, an error.
    std::size_t answersNotHandled = 0;
    std::string firstNotHandled;
    bool groundTruth = false;   // the recording has it; then the spreads of the Found answers' errors:
    ErrorSpread positionError;  // centimetres
    ErrorSpread rotationError;  // degrees
};

// What CheckRecording found out before the replay.
struct RecordingCheck {
    double startTimestamp = 0;  // of the first frame
    // Set when the sidecar is missing: the frames are sent without sensor readings.
    std::optional<std::filesystem::path> missingSidecar;
};

struct ReplayOptions {
    std::filesystem::path recording;
    AR::VelaLocalizationServiceConfig service;
    Engine::Prefab toolbarTemplate;       // the localize toolbar's canvas with its named controls
    std::filesystem::path resultsFolder;  // empty: nothing is saved
    // The network settings' localization domain (the toolbar's record text shortens its addresses).
    std::string localizationDomain = Service::NetworkSettings::Defaults().localizationDomain;
    double maxSeconds = 0;   // seconds of the recording to play; 0: to the end
    double interval = 0.25;  // least seconds of the recording between two requests
    double requestTimeout = 10.0;
    bool sendImageTurned = false;  // simulates a broken client (VelaTrackerOptions::sendImageTurned)
    bool realTime = false;         // play at the recording's own pace instead of as fast as answers come
    RequestSlots slots;            // when requests may start; no limit by default
    std::function<void(const ReplayAnswer&)> onAnswer;  // each answer once the map was placed for it
    std::function<void(const std::string&)> progress;   // progress lines
};

struct SlotHistory;  // when this replay's requests started (RecordingReplay.cpp)

class RecordingReplay {
public:
    // The recording, and its sidecar when there is one, must be readable before anyone signs in:
    // checks both. Throws ReplayError naming the file and the fault.
    static RecordingCheck CheckRecording(const std::filesystem::path& recording);

    explicit RecordingReplay(ReplayOptions options);
    void Run();

    const std::vector<ReplayAnswer>& Answers() const { return answers; }
    // The recording's ground truth, when it has it (the walk of the camera).
    const std::optional<GroundTruthTrack>& GroundTruth() const { return accuracy.Truth(); }
    ReplaySummary Summary() const;
    // When the service never answered (no answer, or every answer a client-side failure): why.
    std::optional<std::string> ServiceSilence() const;
    // What the replay lost, when it lost anything: answers in error counted by status, records and
    // pictures not written (e.g. "2 of 9 answers in error (RequestTimeout 2); 1 picture not
    // written"). Empty when every answer is usable and everything asked for was saved.
    std::optional<std::string> Shortfall() const;

    // Whether an answer of this status is in error (see ReplaySummary::answersInError).
    static bool IsError(AR::VelaTrackerLocalizationStatus status);
    // Whether the service refused the request for the client's pace (ReplaySummary::refusedForPace).
    static bool IsRefusedForPace(AR::VelaTrackerLocalizationStatus status);

private:
    template <class Predicate> void StepWhile(Predicate keepGoing, double seconds);
    void StepHeld();
    void PlayHeldForAnswers();
    void OnRaw(const AR::VelaTrackerLocalizationResponse& raw);
    void OnPlaced();
    void Progress(const std::string& line) const;

    ReplayOptions options;
    std::shared_ptr<SlotHistory> slotHistory;  // this replay's request starts, shared with the tracker's wait
    Engine::Ref<AR::ARSession> session;
    Engine::Ref<AR::VelaTrackerFrameFilter> tracker;
    Engine::Ref<AR::FramePlayer> player;
    Engine::Ref<LocalizeToolbar> toolbar;
    std::vector<ReplayAnswer> answers;
    std::optional<ReplayAnswer> pending;
    std::optional<AR::Pose> pendingTrackingPose;  // of the frame the pending answer is for
    LocalizationAccuracy accuracy;
    double length = 0;
    double played = 0;
    std::size_t recordsNotWritten = 0;
    std::size_t picturesNotWritten = 0;
    // Answers whose handling threw (a record that could not be made, ...): logged, counted, an error.
    std::size_t answersNotHandled = 0;
    std::string firstNotHandled;
};

}  // namespace Tessel::Vela::Validation
