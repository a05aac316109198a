#include "framestream/record/TFSRecordToolbar.h"

#include "ar/session/ARSession.h"
#include "ar/sensors/Accelerometer.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/sources/FrameSource.h"
#include "ar/frames/OutputFrame.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/Log.h"
#include "base/ThreadWorker.h"
#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "framestream/record/RecordClock.h"
#include "localize/LocalizeToolbar.h"
#include "localize/ToolbarSetUp.h"
#include "localize/UtilSession.h"
#include "mapscene/LocationManager.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace Tessel::Vela::Validation {
namespace {

constexpr double CustomSessionWarningSeconds = 3.0;
constexpr int AccelerometerPeriodMs = 100;

constexpr double RefusalSeconds = 10.0;

void CreateFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) Engine::Log::Error("Cannot create the recording folder {}: {}", path, error.message());
}

}  // namespace

TFSRecordToolbar::TFSRecordToolbar() = default;
TFSRecordToolbar::~TFSRecordToolbar() = default;

void TFSRecordToolbar::Setup(AR::ARSession* arSession) {
    Util::SetUpToolbar(*this, arSession, {session, diagnostics, isReady}, frameRecorder, SetupFailure);
}

void TFSRecordToolbar::Start() {
    if (Engine::Application::isEditor()) {
        Util::StartStandalone(TypeName, CustomSessionWarningSeconds, [this](AR::ARSession* s) { Setup(s); });
    }
    if (!isReady) {
        Util::LogNotSetUp(TypeName);
        for (const char* name : {"StartRecord", "StopRecord"}) {
            if (auto* button = gameObject()->FindComponentInChildren<Engine::Button>(name, true)) {
                button->onClick.Add([this] { Util::RepeatNotSetUpWarning(diagnostics.Get(), TypeName); });
            }
        }
        return;
    }
    BindControls();
    Engine::EventSystem::EnsureOne();
    if (SavePath.empty()) {
        SavePath = RecordClock::DayFolder(Engine::Application::persistentDataPath(), Data::LocalNow()).string();
    }
    frameChangeHandle = session->FrameChange.Add(
        [this](const AR::OutputFrame& frame, const glm::quat& compensation) { OnFrameChange(frame, compensation); });
    worker = std::make_unique<AR::ThreadWorker>();
    if (session->gameObject()->GetComponentInChildren<AR::VelaTrackerFrameFilter>(true) != nullptr) {
        isExternalAccelerometer = true;
    } else {
        auto* locations = gameObject()->AddComponent<MapScene::LocationManager>();
        locationManager = locations;
        RequestPermission.Raise(locations);
        ownAccelerometer = std::make_unique<AR::Accelerometer>();
        if (!ownAccelerometer->isAvailable()) {
            ownAccelerometer->Release();
            ownAccelerometer.reset();
        } else if (!Engine::Application::isEditor()) {
            ownAccelerometer->openWithSamplingPeriod(AccelerometerPeriodMs);
        }
        accelerometer = ownAccelerometer.get();
    }
    // A scene with a localize toolbar drives the recordings from there: this canvas is not drawn. The
    // object stays active, so the clock and the sidecar routine keep running.
    if (Engine::GameObject::FindObjectOfType<LocalizeToolbar>(true) != nullptr) {
        if (auto* canvas = gameObject()->GetComponent<Engine::Canvas>()) canvas->SetEnabled(false);
    }
    started = true;
}

void TFSRecordToolbar::BindControls() {
    if (auto* start = gameObject()->FindComponentInChildren<Engine::Button>("StartRecord", true)) {
        start->onClick.Add([this] { Record(true); });
        startButton = start;
    }
    if (auto* stop = gameObject()->FindComponentInChildren<Engine::Button>("StopRecord", true))
        stop->onClick.Add([this] { Record(false); });
    TimeText = gameObject()->FindComponentInChildren<Engine::Text>("Time", true);
}

std::string TFSRecordToolbar::RecordRefusal() const {
    if (!started) {
        return "TFSRecordToolbar: cannot record before the toolbar has started (its recording folder and "
               "sidecar writer are set up then); keep its object active and record from the next frame on";
    }
    if (SavePath.empty() || !std::filesystem::path(SavePath).is_absolute()) {
        return "TFSRecordToolbar: cannot record into \"" + SavePath +
               "\": the recording folder must be a full path (by default the data folder's "
               "VelaStudio/FrameStream/<date>)";
    }
    return {};
}

void TFSRecordToolbar::Record(bool on) {
    if (!isReady) return;
    if (on) {
        // A recording that could not be filed is refused before anything is written: never a stream at
        // the root of the file system or beside the working folder, never one without its sidecar.
        if (const std::string refusal = RecordRefusal(); !refusal.empty()) {
            Engine::Log::Error("{}", refusal);
            if (diagnostics) diagnostics->EnqueueMessage(RefusedTip, RefusalSeconds);
            RecordRefused.Raise(refusal);
            return;
        }
        CreateFolder(SavePath);
        Data::FrameData data(true);
        const AR::ARAssembly* assembly = session ? session->Assembly() : nullptr;
        data.device = Data::Device(assembly ? assembly->FrameSourceName() : "-");
        if (!FileName.empty()) data.SetName(FileName);
        frameRecorder->FilePath = SavePath + "/" + data.Name();
        frameData = std::move(data);
        if (clock) StopCoroutine(clock);
        clock = StartCoroutine(ShowTime());
        frameRecorder->SetEnabled(true);
        if (startButton) startButton->SetInteractable(false);
        RecordStatusChage.Raise(true);
        return;
    }
    if (RecordRefusal().empty()) CreateFolder(SavePath);
    if (clock) StopCoroutine(clock);
    clock = {};
    if (frameData) {
        lastRecording = FinishedRecording{frameRecorder->FilePath, recordTime, frameData->deviceInput.size(), {}};
    }
    recordTime = 0;
    frameRecorder->SetEnabled(false);
    if (startButton) startButton->SetInteractable(true);
    RecordStatusChage.Raise(false);
    if (frameData) {
        auto handed = std::make_shared<Data::FrameData>(std::move(*frameData));
        frameData.reset();
        StartCoroutine(SaveFrameData(QueueSidecarWrite(std::move(handed))));
    } else {
        RecordFinish.Raise(false);
    }
}

Engine::Routine TFSRecordToolbar::ShowTime() {
    const double startedAt = Engine::Time::time();
    for (;;) {
        recordTime = static_cast<float>(Engine::Time::time() - startedAt);
        if (TimeText) {
            TimeText->SetText(RecordClock::Text(recordTime));
            TimeText->color = RecordClock::Colour(recordTime);
        }
        co_await Engine::NextFrame{};
    }
}

std::shared_ptr<TFSRecordToolbar::SaveOutcome> TFSRecordToolbar::QueueSidecarWrite(
    std::shared_ptr<Data::FrameData> data) {
    auto outcome = std::make_shared<SaveOutcome>();
    const bool queued = worker && worker->Run([data, folder = SavePath, outcome] {
        try {
            data->Save(folder);
            outcome->success = true;
        } catch (const std::exception& error) {
            Engine::Log::Error("Cannot write the sidecar of {}: {}", data->Name(), error.what());
        }
        outcome->finished = true;
    });
    if (!queued) outcome->finished = true;
    return outcome;
}

Engine::Routine TFSRecordToolbar::SaveFrameData(std::shared_ptr<SaveOutcome> outcome) {
    // A named awaiter: GCC 12 destroys a temporary one in a co_await twice.
    Engine::WaitUntil written{[outcome] { return outcome->finished.load(); }};
    co_await written;
    if (lastRecording && !lastRecording->sidecarWritten) lastRecording->sidecarWritten = outcome->success.load();
    RecordFinish.Raise(outcome->success.load());
}

std::string TFSRecordToolbar::CurrentFileName() const { return frameData ? frameData->Name() : std::string(); }

bool TFSRecordToolbar::IsHeadMounted() const {
    const AR::ARAssembly* assembly = session ? session->Assembly() : nullptr;
    return assembly && assembly->FrameSource && assembly->FrameSource->IsHMD();
}

void TFSRecordToolbar::TakeSensorsFromTracker() {
    auto* tracker = session ? session->gameObject()->GetComponentInChildren<AR::VelaTrackerFrameFilter>(true) : nullptr;
    if (tracker == nullptr) return;
    if (accelerometer == nullptr) accelerometer = tracker->Accelerometer();
    if (!locationManager) locationManager = tracker->LocationManager();
}

void TFSRecordToolbar::OnFrameChange(const AR::OutputFrame& outputFrame, const glm::quat&) {
    if (!frameData || !outputFrame) return;
    AR::InputFrame input = outputFrame.inputFrame();
    if (!input) return;
    struct Release {
        AR::InputFrame& frame;
        ~Release() { frame.Release(); }
    } release{input};  // also when a step below throws

    if (isExternalAccelerometer) TakeSensorsFromTracker();
    Tessel::Optional<AR::AccelerometerResult> accel;
    if (accelerometer != nullptr && !IsHeadMounted()) {
        if (auto reading = accelerometer->getCurrentResult(); reading.OnSome()) accel = reading;
    }
    Tessel::Optional<AR::LocationResult> loc;
    if (locationManager) {
        if (auto fix = locationManager->CurrentResult(); fix.OnSome()) {
            const MapScene::LocationFix& f = fix.Value();
            loc = AR::LocationResult{f.latitude,         f.longitude, f.altitude, f.horizontalAccuracy,
                                     f.verticalAccuracy, true,        true,       true};
        }
    }
    frameData->Add(Data::DeviceInput(input.timestamp(), accel, loc));
}

void TFSRecordToolbar::OnDestroy() {
    if (worker) worker->Dispose();
    if (session && frameChangeHandle) session->FrameChange.Remove(frameChangeHandle);
    if (isReady && frameData) {
        try {
            frameData->Save(SavePath);
        } catch (const std::exception& error) {
            Engine::Log::Error("Cannot write the sidecar of {}: {}", frameData->Name(), error.what());
        }
        frameData.reset();
    }
    if (ownAccelerometer) {
        ownAccelerometer->Release();
        ownAccelerometer.reset();
        accelerometer = nullptr;
    }
}

}  // namespace Tessel::Vela::Validation
