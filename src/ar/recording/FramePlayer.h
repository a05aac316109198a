// FramePlayer: plays a recorded frame stream (".tfs") into the session as its frame source, as if it
// were live camera input.
//
//   stopped --Play()--> playing --Pause()--> paused --Play()--> playing
//      ^                   |  reaches the end: stays on the last frame, not playing
//      +------Stop()-------+  (Stop also from paused: back to the start)
//
// Set FilePath (and FilePathType), then (optionally) run PreLoadFrameMeta, enable the component and
// Play(). Time is the position in seconds from the first frame and advances with the frame loop's
// clock while playing; Seek jumps. Length is the time of the last frame.
//
// Sessions with a filter that needs recorded sensor readings (the Vela tracker) need the stream's
// sidecar, the stream's path followed by ".json": PreLoadFrameMeta loads it on the player's worker
// thread, logging "loading <sidecar path>..." and then "load completed", and fails with a
// file-not-found error, without calling back, when the sidecar is missing — unless
// AllowMissingSidecar is set: then it logs that and the frames play without sensor readings (a
// sidecar that is there but cannot be read still fails). During playback the
// sidecar's readings for each frame go to the session's filters (FrameFilter::OnReplayedSensorReadings)
// and are available here (CurrentSensorReadings, ReplayAccelerometer).
//
// Play() returns false when the stream cannot be opened (or its needed sidecar is missing); the
// player then posts "tessel.FramePlayer fail to start with file: <path>" on the session's diagnostics
// overlay. Images are decoded only when someone reads their pixels.
//
// Ownership: a component of a child of the session object; owns its reader and worker.
// Thread affinity: main thread.
#pragma once

#include "ar/sources/FrameSource.h"
#include "ar/recording/FrameStreamSidecar.h"
#include "ar/recording/PathType.h"
#include "base/ThreadWorker.h"
#include "ar/tfs/TfsReader.h"
#include "engine/scene/Routine.h"

#include <functional>
#include <memory>
#include <optional>

namespace Tessel::AR {

class Accelerometer;

class FramePlayer : public FrameSource {
public:
    FramePlayer();
    ~FramePlayer() override;

    std::string FilePath;
    PathType FilePathType = PathType::Absolute;
    // Plays a stream whose needed sidecar is missing (a recording recovered after a crash) with no
    // sensor readings for its frames, instead of failing.
    bool AllowMissingSidecar = false;

    // A frame-stepped routine (start it with StartCoroutine) that loads the stream's metadata — the
    // index and, when the session needs it, the sidecar — on the worker, then calls `callback` on the
    // main thread. Ends without calling back when the player is destroyed first.
    Engine::Routine PreLoadFrameMeta(std::function<void()> callback);

    bool Play();
    void Pause();
    void Stop();
    // Moves to `seconds` from the first frame (clamped to 0..Length); the frame at that time is the
    // next one delivered.
    void Seek(float seconds);

    // Playback speed: stream seconds per second of the frame loop's clock, 0.25 to 4 (clamped).
    static constexpr double MinSpeed = 0.25;
    static constexpr double MaxSpeed = 4.0;
    void SetSpeed(double factor);
    double Speed() const { return speed; }

    bool IsPlaying() const { return playing; }
    bool IsOpen() const { return reader != nullptr; }
    float Length() const;
    float Time() const;
    // The frame clock of the open stream's first frame (seconds); 0 when none is open.
    double StartTimestamp() const;
    // Frames of the open stream; 0 when none is open.
    std::size_t FrameCount() const;
    // Whether the open stream was read back by recovery (cut short or damaged index).
    bool IsRecovered() const;

    // The sidecar facts of the open stream, when its sidecar was loaded.
    Tessel::Optional<std::string> RecordedPlatform() const;
    Tessel::Optional<std::string> RecordedVioDevice() const;
    // The sidecar readings of the frame delivered last (empty without sidecar or entry).
    Tessel::Optional<SensorReadings> CurrentSensorReadings() const;
    // An accelerometer replaying CurrentSensorReadings (valid while this player lives).
    Accelerometer* ReplayAccelerometer();

    // FrameSource
    std::string TypeName() const override { return "tessel.FramePlayer"; }
    bool IsAvailable() override { return true; }
    bool Open(std::string& error) override;
    std::shared_ptr<const InputFrameData> TakeFrame() override;

    // The file FilePath names now, and its sidecar.
    std::filesystem::path StreamPath() const;
    // The file of the stream open now; empty when none is.
    std::filesystem::path OpenStreamPath() const { return reader ? openPath : std::filesystem::path(); }

protected:
    void OnDestroy() override;

private:
    struct Metadata;
    static Engine::Routine PreLoad(Engine::Ref<FramePlayer> player, std::function<void()> callback);
    bool SessionNeedsSidecar() const;
    bool OpenStream(std::string& failure);
    void PostFailure();
    double Position() const;

    std::unique_ptr<ThreadWorker> worker;
    std::unique_ptr<Tfs::TfsReader> reader;
    std::optional<FrameStreamSidecar> sidecar;
    std::filesystem::path openPath;
    std::unique_ptr<Accelerometer> replayAccelerometer;
    bool playing = false;
    double position = 0;       // seconds from the first frame, at playStartedAt
    double playStartedAt = 0;  // frame-loop time when playing began
    double speed = 1.0;
    std::optional<std::size_t> delivered;
    bool showSoughtFrame = false;  // a Seek while paused shows the frame at the new time once
    Tessel::Optional<SensorReadings> currentReadings;
};

}  // namespace Tessel::AR
