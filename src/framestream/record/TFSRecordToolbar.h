// TFSRecordToolbar: records what an AR session sees into a frame-stream file (".tfs", written by the
// session's FrameRecorder) and writes the FrameData sidecar beside it, sampling the accelerometer and
// the device location once per session frame. Buttons "StartRecord" and "StopRecord" and a clock
// "Time" (white, yellow after 8 minutes, red after 10) are children of the toolbar's object.
//
//   auto* toolbar = canvas->AddComponent<TFSRecordToolbar>();
//   toolbar->Setup(session);                 // before the toolbar starts; throws when unusable
//   toolbar->SavePath = folder;              // optional: else <data>/VelaStudio/FrameStream/<date>
//   toolbar->FileName = "walk1.tfs";         // optional: else the local start time
//   toolbar->RecordFinish.Add([](bool saved) { ... });
//   toolbar->Record(true); ... toolbar->Record(false);
//
// States: not set up → ready → idle ⇄ recording. Record(false) switches the recorder off, hands the
// sidecar to the toolbar's own ThreadWorker (after the last frame was sampled) and raises RecordFinish
// once the worker has written it. Destroying the toolbar while recording waits for queued sidecar
// writes and then writes the running recording's sidecar at once. A start during a running recording
// is not guarded against: it replaces that recording's sidecar unwritten. A start before the toolbar
// has started, or with a SavePath that is empty or relative, is refused (RecordRefused, an error in
// the log and a note on the session's overlay) and writes nothing.
//
// With a Vela tracker under the session the sensors are the tracker's; otherwise the toolbar adds its
// own LocationManager (raising RequestPermission so the host can ask the user) and opens the device
// accelerometer. On a head-mounted display no accelerometer readings are recorded.
//
// Ownership: a component of the toolbar's canvas object. Thread affinity: main thread; only the sidecar
// write runs on the worker.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "framestream/record/FrameData.h"
#include "localize/FrameStreamRecordControl.h"

#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::AR {
class Accelerometer;
class ARSession;
class DiagnosticsController;
class FrameRecorder;
class OutputFrame;
class ThreadWorker;
}  // namespace Tessel::AR

namespace Tessel::Engine {
class Button;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::MapScene {
class LocationManager;
}

namespace Tessel::Vela::Validation {

class TFSRecordToolbar : public FrameStreamRecordControl {
public:
    static constexpr const char* TypeName = "Tessel.Vela.Validation.TFSRecordToolbar";
    static constexpr const char* SetupFailure = "TFSRecordToolbar disabled: ARSession or FrameRecorder not found";
    // Shown on the session's overlay when a start is refused (the log line says why).
    static constexpr const char* RefusedTip = "无法开始录制：录制工具尚未就绪";

    TFSRecordToolbar();
    ~TFSRecordToolbar() override;

    std::string SavePath;  // folder of the recordings
    std::string FileName;  // when not empty: the next recording's file name (with ".tfs")
    Engine::Ref<Engine::Text> TimeText;

    // Seconds since the current recording started; 0 when not recording.
    float RecordTime() const { return recordTime; }

    // The recording last stopped: where its stream went, how long it ran and how many frames it holds,
    // and, once the sidecar write has ended, whether the sidecar was written.
    struct FinishedRecording {
        std::string streamPath;
        double seconds = 0;
        std::size_t frames = 0;
        std::optional<bool> sidecarWritten;  // empty while the sidecar is being written
    };
    const std::optional<FinishedRecording>& LastRecording() const { return lastRecording; }
    // The file name of the recording in progress; empty when not recording.
    std::string CurrentFileName() const;

    Engine::Event<bool> RecordStatusChage;  // true on start, false on stop
    Engine::Event<bool> RecordFinish;       // after a stop: whether the sidecar was written
    Engine::Event<MapScene::LocationManager*> RequestPermission;
    // A start that was refused, with the reason (also logged as an error): before the toolbar started,
    // or with a SavePath that is empty or not a full path. Nothing is written then.
    Engine::Event<const std::string&> RecordRefused;

    // Wires the toolbar to a session; throws std::logic_error (SetupFailure) and deactivates the
    // toolbar's object when the session or its recorder is missing.
    void Setup(AR::ARSession* session) override;
    void Record(bool on) override;

    // The per-frame sampler (subscribed to the session's FrameChange at the start).
    void OnFrameChange(const AR::OutputFrame& outputFrame, const glm::quat& displayCompensation);

    bool ready() const { return isReady; }
    // Started (after Setup, the start step ran): the folder, the sidecar writer and the sensors exist.
    bool hasStarted() const { return started; }
    bool IsRecording() const { return frameData.has_value(); }
    // The sidecar of the recording in progress (empty when not recording).
    const std::optional<Data::FrameData>& currentFrameData() const { return frameData; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Routine ShowTime();
    // The two marks a sidecar write and the routine waiting for it share.
    struct SaveOutcome {
        std::atomic<bool> finished{false};
        std::atomic<bool> success{false};
    };
    std::shared_ptr<SaveOutcome> QueueSidecarWrite(std::shared_ptr<Data::FrameData> data);
    Engine::Routine SaveFrameData(std::shared_ptr<SaveOutcome> outcome);
    void BindControls();
    void TakeSensorsFromTracker();
    bool IsHeadMounted() const;
    // Why a start would be refused now; empty when it may start.
    std::string RecordRefusal() const;

    Engine::Ref<AR::ARSession> session;
    Engine::Ref<AR::DiagnosticsController> diagnostics;
    Engine::Ref<AR::FrameRecorder> frameRecorder;
    AR::Accelerometer* accelerometer = nullptr;  // own (ownAccelerometer) or the tracker's
    std::unique_ptr<AR::Accelerometer> ownAccelerometer;
    Engine::Ref<MapScene::LocationManager> locationManager;
    bool isExternalAccelerometer = false;
    std::optional<Data::FrameData> frameData;
    Engine::RoutineHandle clock;
    float recordTime = 0;
    std::optional<FinishedRecording> lastRecording;
    Engine::Ref<Engine::Button> startButton;  // not pressable while recording
    bool isReady = false;
    bool started = false;
    std::unique_ptr<AR::ThreadWorker> worker;
    Engine::EventHandle frameChangeHandle;
};

}  // namespace Tessel::Vela::Validation
