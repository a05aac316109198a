#include "ar/recording/FramePlayer.h"

#include "ar/session/ARSession.h"
#include "ar/sensors/Accelerometer.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/session/FrameFilter.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <atomic>

namespace Tessel::AR {

// What the worker loads for PreLoadFrameMeta. Written by the worker before `finished` is set; read by
// the main thread only after it saw `finished`.
struct FramePlayer::Metadata {
    std::atomic<bool> finished{false};
    std::unique_ptr<Tfs::TfsReader> reader;
    std::string readerError;
    std::optional<FrameStreamSidecar> sidecar;
    bool sidecarMissing = false;
    std::string sidecarError;
};

namespace {

constexpr double FailureMessageSeconds = 10.0;

ARSession* SessionOf(const Engine::Component& component) {
    return component.gameObject()->GetComponentInParent<ARSession>(true);
}

}  // namespace

FramePlayer::FramePlayer() : worker(std::make_unique<ThreadWorker>()) {}

FramePlayer::~FramePlayer() = default;

std::filesystem::path FramePlayer::StreamPath() const { return ResolvePath(FilePath, FilePathType); }

bool FramePlayer::SessionNeedsSidecar() const {
    const ARSession* owner = SessionOf(*this);
    if (!owner) return false;
    for (const FrameFilter* filter : owner->gameObject()->GetComponentsInChildren<FrameFilter>(true)) {
        if (filter->NeedsSensorSidecar()) return true;
    }
    return false;
}

Engine::Routine FramePlayer::PreLoadFrameMeta(std::function<void()> callback) {
    return PreLoad(Engine::Ref<FramePlayer>(this), std::move(callback));
}

Engine::Routine FramePlayer::PreLoad(Engine::Ref<FramePlayer> player, std::function<void()> callback) {
    if (!player) co_return;
    const std::filesystem::path path = player->StreamPath();
    const bool needsSidecar = player->SessionNeedsSidecar();
    // The stream already open stays open (and keeps its position); another one is opened.
    const bool needsStream = !player->reader || player->openPath != path;
    const std::filesystem::path sidecarPath = FrameStreamSidecar::PathFor(path);
    auto loaded = std::make_shared<Metadata>();
    const bool allowMissingSidecar = player->AllowMissingSidecar;
    player->worker->Run([loaded, path, sidecarPath, needsSidecar, needsStream] {
        if (needsStream) {
            try {
                loaded->reader = std::make_unique<Tfs::TfsReader>(path);
            } catch (const std::exception& e) {
                loaded->readerError = e.what();
            }
        }
        if (needsSidecar) {
            Engine::Log::Info("loading {}...", sidecarPath.string());
            try {
                loaded->sidecar = FrameStreamSidecar::Load(sidecarPath);
                Engine::Log::Info("load completed");
            } catch (const std::filesystem::filesystem_error&) {
                loaded->sidecarMissing = true;
            } catch (const std::exception& e) {
                loaded->sidecarError = e.what();
            }
        }
        loaded->finished.store(true, std::memory_order_release);
    });
    // A named awaiter: GCC 12 mishandles temporaries with captures inside co_await expressions.
    Engine::WaitUntil loadedYet{[loaded] { return loaded->finished.load(std::memory_order_acquire); }};
    co_await loadedYet;
    if (!player) co_return;

    if (loaded->sidecarMissing && allowMissingSidecar) {
        // Info, not a warning: whoever allowed it tells its user in its own words.
        Engine::Log::Info("FramePlayer: the sidecar '{}' is missing; the frames play without sensor readings",
                          sidecarPath.string());
    } else if (loaded->sidecarMissing) {
        throw std::filesystem::filesystem_error("frame-stream sidecar not found", sidecarPath,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (!loaded->sidecarError.empty()) throw SidecarError(loaded->sidecarError);
    if (loaded->reader) {
        player->reader = std::move(loaded->reader);
        player->openPath = path;
        player->playing = false;
        player->position = 0;
        player->delivered.reset();
        player->sidecar.reset();
    } else if (needsStream) {
        Engine::Log::Warning("FramePlayer: the stream '{}' cannot be opened: {}", path.string(), loaded->readerError);
    }
    if (loaded->sidecar && player->reader && player->openPath == path) player->sidecar = std::move(loaded->sidecar);
    if (callback) callback();
}

bool FramePlayer::OpenStream(std::string& failure) {
    const std::filesystem::path path = StreamPath();
    reader.reset();
    sidecar.reset();
    playing = false;
    position = 0;
    delivered.reset();
    try {
        auto opened = std::make_unique<Tfs::TfsReader>(path);
        if (opened->frameCount() == 0) {
            failure = "the stream has no frames";
            return false;
        }
        reader = std::move(opened);
        openPath = path;
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
}

void FramePlayer::PostFailure() {
    const std::string message = TypeName() + " fail to start with file: " + StreamPath().string();
    ARSession* owner = SessionOf(*this);
    DiagnosticsController* overlay = owner ? owner->Diagnostics() : nullptr;
    if (overlay) {
        overlay->EnqueueMessage(message, FailureMessageSeconds);
    } else {
        Engine::Log::Error("{}", message);
    }
}

bool FramePlayer::Play() {
    std::string failure;
    if ((!reader || openPath != StreamPath()) && !OpenStream(failure)) {
        Engine::Log::Error("FramePlayer: cannot play '{}': {}", StreamPath().string(), failure);
        PostFailure();
        return false;
    }
    if (reader->frameCount() == 0) {
        Engine::Log::Error("FramePlayer: cannot play '{}': the stream has no frames", StreamPath().string());
        PostFailure();
        return false;
    }
    if (SessionNeedsSidecar() && !sidecar) {
        const std::filesystem::path sidecarPath = FrameStreamSidecar::PathFor(openPath);
        std::error_code ignored;
        // Without it the frames go without sensor readings (PreLoadFrameMeta warned of that).
        const bool goOnWithout = AllowMissingSidecar && !std::filesystem::exists(sidecarPath, ignored);
        if (!goOnWithout) {
            try {
                sidecar = FrameStreamSidecar::Load(sidecarPath);
            } catch (const std::exception& e) {
                Engine::Log::Error("FramePlayer: cannot play '{}' without its sidecar: {}", openPath.string(),
                                   e.what());
                PostFailure();
                return false;
            }
        }
    }
    if (playing) return true;
    if (position >= Length() && delivered) {  // played to the end before: start over
        position = 0;
        delivered.reset();
    }
    playing = true;
    showSoughtFrame = false;
    playStartedAt = Engine::Time::time();
    return true;
}

void FramePlayer::Pause() {
    if (!playing) return;
    position = Position();
    playing = false;
}

void FramePlayer::Stop() {
    playing = false;
    position = 0;
    delivered.reset();
    showSoughtFrame = false;
}

void FramePlayer::Seek(float seconds) {
    position = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(Length()));
    playStartedAt = Engine::Time::time();
    delivered.reset();
    showSoughtFrame = !playing;
}

void FramePlayer::SetSpeed(double factor) {
    const double clamped = std::clamp(factor, MinSpeed, MaxSpeed);
    if (playing) {  // the time played so far keeps its old speed
        position = Position();
        playStartedAt = Engine::Time::time();
    }
    speed = clamped;
}

double FramePlayer::Position() const {
    const double length = reader ? reader->duration() : 0.0;
    const double now = playing ? position + (Engine::Time::time() - playStartedAt) * speed : position;
    return std::clamp(now, 0.0, length);
}

float FramePlayer::Length() const { return reader ? static_cast<float>(reader->duration()) : 0.0f; }

float FramePlayer::Time() const { return static_cast<float>(Position()); }

double FramePlayer::StartTimestamp() const { return reader ? reader->startTimestamp() : 0.0; }

std::size_t FramePlayer::FrameCount() const { return reader ? reader->frameCount() : 0; }

bool FramePlayer::IsRecovered() const { return reader && reader->recovered(); }

Tessel::Optional<std::string> FramePlayer::RecordedPlatform() const {
    return sidecar ? sidecar->platform : Tessel::Optional<std::string>{};
}

Tessel::Optional<std::string> FramePlayer::RecordedVioDevice() const {
    return sidecar ? sidecar->vioDevice : Tessel::Optional<std::string>{};
}

Tessel::Optional<SensorReadings> FramePlayer::CurrentSensorReadings() const { return currentReadings; }

Accelerometer* FramePlayer::ReplayAccelerometer() {
    if (!replayAccelerometer) {
        replayAccelerometer = std::make_unique<Accelerometer>([this]() -> Tessel::Optional<AccelerometerResult> {
            if (currentReadings.OnNone()) return {};
            return currentReadings.Value().accelerometer;
        });
    }
    return replayAccelerometer.get();
}

bool FramePlayer::Open(std::string& /*error*/) { return true; }

std::shared_ptr<const InputFrameData> FramePlayer::TakeFrame() {
    if (!reader || reader->frameCount() == 0) return nullptr;
    // While paused or stopped only a frame that a Seek asked for is shown.
    if (!playing && !showSoughtFrame) return nullptr;
    showSoughtFrame = false;
    const double now = Position();
    if (playing && now >= reader->duration()) {
        position = reader->duration();
        playing = false;
    }
    const std::size_t index = reader->FrameAtTime(now);
    if (delivered == index) return nullptr;
    delivered = index;

    Tfs::FrameRecord frame;
    try {
        frame = reader->ReadFrame(index);
    } catch (const std::exception& e) {
        Engine::Log::Error("FramePlayer: frame {} of '{}' is skipped: {}", index, openPath.string(), e.what());
        return nullptr;
    }
    auto data = std::make_shared<InputFrameData>();
    data->index = static_cast<std::int64_t>(index);
    data->timestamp = frame.timestamp;
    data->hasSpatialInformation = frame.hasSpatialInformation;
    data->trackingStatus = frame.trackingStatus;
    data->cameraPose = frame.cameraPose;
    data->cameraParameters = CameraParametersData::FromRecorded(frame.intrinsics);
    data->image = ImageBuffer::FromJpeg(frame.imageWidth, frame.imageHeight, frame.imageBytes);
    currentReadings = {};
    if (sidecar) {
        if (const SensorReadings* readings = sidecar->ReadingsFor(frame.timestamp)) currentReadings = *readings;
    }
    return data;
}

void FramePlayer::OnDestroy() {
    playing = false;
    worker->Dispose();
    reader.reset();
}

}  // namespace Tessel::AR
