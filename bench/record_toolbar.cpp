// Recording 1280x720 camera frames at 60 per second through the record toolbar, as the recording
// scenes do: the session's frame step with the toolbar's per-frame sampler (accelerometer, location
// into the sidecar) on top of the frame recorder. The peer, in the same run, is the same session
// recording through the bare frame recorder (no toolbar, no sidecar).
//
//   ToolbarRecordAt60Fps   frames offered at 60 per second (wall clock), one per frame step
//   BareRecorderAt60Fps    the same frames into the same session with only its FrameRecorder on
//
// Counters: main_us_per_frame (the frame step on the main thread), dropped (frames the recorder's
// writer could not take), sidecar_ms (the toolbar's sidecar write after stopping, on its worker).
// The ratio line gives the toolbar's main-thread cost per frame over the bare recorder's, and the
// share of a 60 Hz frame (16.7 ms) it takes.
#include "support/RatioReporter.h"

#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/frames/ImageBuffer.h"
#include "ar/sources/ManualFrameSource.h"
#include "ar/runtime/TesselController.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/tfs/TfsReader.h"
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framestream/record/TFSRecordToolbar.h"
#include "mapscene/LocationService.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace AR = Tessel::AR;
namespace Engine = Tessel::Engine;
namespace MapScene = Tessel::MapScene;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int FramesPerRun = 240;  // four seconds

const std::vector<std::vector<std::uint8_t>>& Pictures() {
    static const std::vector<std::vector<std::uint8_t>> pictures = [] {
        AR::Synth::SyntheticOptions options;
        options.width = Width;
        options.height = Height;
        const auto camera = AR::Synth::SyntheticRecording::Camera(options);
        const AR::Synth::SyntheticRoom room;
        const AR::Synth::SyntheticCameraPath path;
        std::vector<std::vector<std::uint8_t>> result;
        for (int i = 0; i < 6; ++i) result.push_back(room.Render(path.At(i * 0.4), camera));
        return result;
    }();
    return pictures;
}

// Fresh frames (every image is encoded anew), made before the timed part.
std::vector<std::shared_ptr<const AR::InputFrameData>> Frames() {
    std::vector<std::shared_ptr<const AR::InputFrameData>> frames;
    for (int i = 0; i < FramesPerRun; ++i) {
        auto frame = std::make_shared<AR::InputFrameData>();
        frame->index = i;
        frame->timestamp = 10.0 + i / 60.0;
        frame->hasSpatialInformation = true;
        frame->trackingStatus = AR::MotionTrackingStatus::Tracking;
        frame->cameraParameters = {
            {Width, Height}, {1108.5f, 1108.5f}, {640.0f, 360.0f}, AR::CameraDeviceType::Back, 0};
        frame->image =
            AR::ImageBuffer::FromRgb(Width, Height, Pictures()[static_cast<std::size_t>(i) % Pictures().size()]);
        frames.push_back(std::move(frame));
    }
    return frames;
}

struct Outcome {
    double mainSeconds = 0;
    std::uint64_t dropped = 0;
    std::size_t recorded = 0;
    double sidecarSeconds = 0;
};

// One recording of FramesPerRun frames offered at 60 per second; through the toolbar or the bare recorder.
Outcome RecordOnce(bool throughToolbar, std::vector<std::shared_ptr<const AR::InputFrameData>> frames) {
    const auto folder = std::filesystem::temp_directory_path() / ("vela-bench-record-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Engine::Reset();
    Engine::Log::SetEchoToStandardError(false);
    Engine::Application::SetPersistentDataPath(folder);
    MapScene::LocationService::Reset();
    MapScene::LocationService::SetEnabledByUser(true);
    MapScene::LocationService::SetFix(
        Tessel::Optional<MapScene::LocationFix>::CreateSome({31.23f, 121.47f, 12, 5, 3, 0}));

    Engine::GameObject* root = Engine::GameObject::Create("Session");
    root->AddComponent<AR::TesselController>();
    auto* session = root->AddComponent<AR::ARSession>();
    auto* source = Engine::GameObject::Create("Source", root)->AddComponent<AR::ManualFrameSource>();
    auto* recorder = Engine::GameObject::Create("FrameRecorder", root)->AddComponent<AR::FrameRecorder>();
    recorder->SetEnabled(false);
    session->Picker()->FrameRecorder = AR::SingleSelection::FirstAvailableActiveChild;

    Tessel::Vela::Validation::TFSRecordToolbar* toolbar = nullptr;
    bool finished = false;
    if (throughToolbar) {
        Engine::GameObject* canvas = Engine::GameObject::Create("TFSRecordToolbar");
        Engine::GameObject::Create("StartRecord", canvas)->AddComponent<Engine::Button>();
        Engine::GameObject::Create("StopRecord", canvas)->AddComponent<Engine::Button>();
        Engine::GameObject::Create("Time", canvas)->AddComponent<Engine::Text>();
        toolbar = canvas->AddComponent<Tessel::Vela::Validation::TFSRecordToolbar>();
        toolbar->Setup(session);
        toolbar->SavePath = folder.string();
        toolbar->FileName = "bench.tfs";
        toolbar->RecordFinish.Add([&finished](bool) { finished = true; });
    }
    Engine::FrameLoop::SetStepSeconds(1.0 / 60.0);
    for (int i = 0; i < 3; ++i) Engine::FrameLoop::Step();  // the session assembles, the toolbar starts
    const auto path = folder / "bench.tfs";
    if (toolbar) {
        toolbar->Record(true);
    } else {
        recorder->FilePath = path.string();
        recorder->SetEnabled(true);
    }

    Outcome outcome;
    const auto start = Clock::now();
    for (int i = 0; i < FramesPerRun; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * i / 60));
        source->Push(std::move(frames[static_cast<std::size_t>(i)]));
        const auto before = Clock::now();
        Engine::FrameLoop::Step();
        outcome.mainSeconds += std::chrono::duration<double>(Clock::now() - before).count();
    }
    const auto stopped = Clock::now();
    if (toolbar) {
        toolbar->Record(false);
        while (!finished) {
            Engine::FrameLoop::Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        outcome.sidecarSeconds = std::chrono::duration<double>(Clock::now() - stopped).count();
    } else {
        recorder->SetEnabled(false);
    }
    outcome.dropped = recorder->droppedFrames();
    Engine::Reset();
    outcome.recorded = AR::Tfs::TfsReader(path).frameCount();
    std::filesystem::remove_all(folder);
    MapScene::LocationService::Reset();
    return outcome;
}

void Run(benchmark::State& state, bool throughToolbar) {
    Pictures();
    // One recording first, unmeasured: the first one of a process pays for first-time set-up (the
    // writer's and the worker's threads, the folder, the JPEG encoder's tables).
    RecordOnce(throughToolbar, Frames());
    Outcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        auto frames = Frames();
        state.ResumeTiming();
        outcome = RecordOnce(throughToolbar, std::move(frames));
        // The iteration's time is the paced recording; the per-frame cost is what the ratio compares.
        state.SetIterationTime(outcome.mainSeconds / FramesPerRun);
    }
    state.counters["main_us_per_frame"] = 1e6 * outcome.mainSeconds / FramesPerRun;
    state.counters["dropped"] = static_cast<double>(FramesPerRun - outcome.recorded);
    if (throughToolbar) state.counters["sidecar_ms"] = 1e3 * outcome.sidecarSeconds;
}

void ToolbarRecordAt60Fps(benchmark::State& state) { Run(state, true); }
void BareRecorderAt60Fps(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(ToolbarRecordAt60Fps)->Unit(benchmark::kMicrosecond)->Iterations(2)->UseManualTime();
BENCHMARK(BareRecorderAt60Fps)->Unit(benchmark::kMicrosecond)->Iterations(2)->UseManualTime();

int main(int argc, char** argv) {
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        const auto toolbar = reporter.Seconds("ToolbarRecordAt60Fps");
        const auto bare = reporter.Seconds("BareRecorderAt60Fps");
        if (!toolbar || !bare || *bare <= 0) return;
        std::printf(
            "record 1280x720 at 60 fps: main thread %.0f us/frame through the toolbar, %.0f us/frame bare "
            "recorder, ratio %.2f; %.1f%% of a 16.7 ms frame\n",
            1e6 * *toolbar, 1e6 * *bare, *toolbar / *bare, 100.0 * *toolbar / (1.0 / 60.0));
    });
}
