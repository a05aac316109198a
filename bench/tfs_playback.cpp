// Playing a 1280x720, 60 frames-per-second frame stream back: how much faster than real time frames
// are read, checked and decoded to pixels. The peer is the stream's own clock (real time): a player
// that keeps up needs at most 1/60 s per frame.
//
//   ReaderDecode   TfsReader::ReadFrame + JPEG decode of every frame
//   PlayerDecode   the frame player as a session's source in the headless frame loop (one frame per
//                  1/60 s step), a FrameChange handler reading every image's pixels
//
// Counters: ms_per_frame, fps (frames per second of wall time) and x_real_time (fps / 60).
#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/recording/FramePlayer.h"
#include "ar/runtime/TesselController.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/tfs/TfsReader.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace AR = Tessel::AR;
namespace Engine = Tessel::Engine;

constexpr double StreamFps = 60.0;
constexpr double StreamSeconds = 2.0;

const std::filesystem::path& Stream() {
    static const std::filesystem::path path = [] {
        auto file =
            std::filesystem::temp_directory_path() / ("vela-bench-playback-" + std::to_string(::getpid()) + ".tfs");
        AR::Synth::SyntheticOptions options;
        options.width = 1280;
        options.height = 720;
        options.framesPerSecond = StreamFps;
        options.seconds = StreamSeconds;
        AR::Synth::SyntheticRecording::Write(file, options);
        std::atexit([] { std::filesystem::remove(Stream()); });
        return file;
    }();
    return path;
}

void Report(benchmark::State& state, std::size_t frames, double seconds, const char* what) {
    const double fps = static_cast<double>(frames) / seconds;
    state.counters["ms_per_frame"] = 1e3 * seconds / static_cast<double>(frames);
    state.counters["fps"] = fps;
    state.counters["x_real_time"] = fps / StreamFps;
    std::printf("tfs playback (%s): %.1f frames/s decoded, %.1fx real time at %.0f fps\n", what, fps, fps / StreamFps,
                StreamFps);
}

void ReaderDecode(benchmark::State& state) {
    const AR::Tfs::TfsReader reader(Stream());
    std::size_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < reader.frameCount(); ++i) {
            const AR::Tfs::FrameRecord frame = reader.ReadFrame(i);
            const auto image = AR::ImageBuffer::FromJpeg(frame.imageWidth, frame.imageHeight, frame.imageBytes);
            benchmark::DoNotOptimize(image->Rgb().data());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        frames += reader.frameCount();
    }
    Report(state, frames, seconds, "reader");
}

void PlayerDecode(benchmark::State& state) {
    Stream();
    Engine::Log::SetEchoToStandardError(false);
    std::size_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        Engine::Reset();
        Engine::GameObject* root = Engine::GameObject::Create("Session");
        root->AddComponent<AR::TesselController>();
        auto* session = root->AddComponent<AR::ARSession>();
        auto* player = Engine::GameObject::Create("FramePlayer", root)->AddComponent<AR::FramePlayer>();
        session->Picker()->FramePlayer = AR::SingleSelection::FirstAvailableActiveChild;
        player->FilePath = Stream().string();
        std::size_t delivered = 0;
        session->FrameChange.Add([&](const AR::OutputFrame& output, const glm::quat&) {
            AR::InputFrame input = output.inputFrame();
            AR::Image image = input.image();
            benchmark::DoNotOptimize(image.buffer().data());
            image.Release();
            input.Release();
            ++delivered;
        });
        Engine::FrameLoop::SetStepSeconds(1.0 / StreamFps);
        Engine::FrameLoop::Step();
        player->Play();
        const auto start = Clock::now();
        while (player->IsPlaying()) Engine::FrameLoop::Step();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        frames += delivered;
    }
    Engine::Reset();
    Report(state, frames, seconds, "player in the frame loop");
}

}  // namespace

BENCHMARK(ReaderDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(PlayerDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
