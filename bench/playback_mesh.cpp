// Desk replay with the map mesh: the playback scene in its window (Xvfb when there is no display)
// playing a 1280x720, 60 frames-per-second recording, every frame decoded, shown as the camera image
// and the room's mesh tile drawn over it at the toolbar's opacity. The frame loop runs on the
// simulated clock as fast as it can, one stream frame per step, so frames per second of wall time say
// how much faster than real time the replay could go. Peers in the same run: the same replay without
// the tile (camera image only), and real time itself (60 frames per second).
//
//   ReplayWithMesh      the playback scene with the room's tile
//   ReplayWithoutMesh   the same scene and stream, no tile
//
// Counters: ms_per_frame, fps (frames per second of wall time), x_real_time (fps / 60), meshes
// (tiles drawn in the last frame). Run under `xvfb-run -a` on a machine without a display.
#include "support/RatioReporter.h"

#include "ar/session/ARSession.h"
#include "ar/recording/FramePlayer.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/synth/SyntheticRoomMesh.h"
#include "desktop/DesktopBackend.h"
#include "desktop/sceneview/SceneView.h"
#include "engine/platform/Application.h"
#include "base/AtomicFile.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/render/Material.h"
#include "engine/platform/RuntimePlatform.h"
#include "engine/scene/SceneManager.h"
#include "framestream/record/SyntheticFrameStream.h"
#include "mapscene/TileMeshGlb.h"
#include "primitives/EditorDelegate.h"
#include "scenes/PlaybackScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace AR = Tessel::AR;
namespace Engine = Tessel::Engine;

constexpr double StreamFps = 60.0;
constexpr double StreamSeconds = 2.0;

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("vela-bench-replay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        AR::Synth::SyntheticOptions options;
        options.width = 1280;
        options.height = 720;
        options.framesPerSecond = StreamFps;
        options.seconds = StreamSeconds;
        // With its sidecar: the playback session holds a tracker, whose player needs it.
        Tessel::Vela::Validation::Data::SyntheticFrameStream::Write(path / "walk.tfs", options);
        Engine::WriteFileAtomically(
            path / "room.glb", Tessel::MapScene::WriteGlbTile(AR::Synth::BuildRoomMesh(AR::Synth::SyntheticRoom{})));
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return path;
    }();
    return folder;
}

std::unique_ptr<Engine::Desktop::DesktopBackend>& Window() {
    static std::unique_ptr<Engine::Desktop::DesktopBackend> window = [] {
        Engine::Desktop::DesktopConfig config;
        config.width = 960;
        config.height = 540;
        config.realClock = false;  // one stream frame per step, as fast as the loop goes
        auto backend = std::make_unique<Engine::Desktop::DesktopBackend>(config);
        if (!backend->Open()) {
            std::fprintf(stderr, "no window (%s): run under xvfb-run -a\n", backend->error().c_str());
            backend.reset();
        }
        return backend;
    }();
    return window;
}

void Replay(benchmark::State& state, bool withMesh) {
    Folder();
    if (!Window()) {
        state.SkipWithError("no window");
        return;
    }
    std::size_t frames = 0;
    double seconds = 0;
    std::size_t meshes = 0;
    for (auto _ : state) {
        Engine::Reset();
        Engine::Log::SetEchoToStandardError(false);
        Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxEditor);
        Engine::Application::SetPersistentDataPath(Folder() / "data");
        auto editor = std::make_shared<Tessel::Vela::EditorServices>();
        editor->RegisterMaterial("TVMMesh", [] { return std::make_shared<Engine::Material>("Tessel/TVMMesh"); });
        Tessel::Vela::EditorDelegate::Install(editor);
        Tessel::Vela::Toolbox::Scenes::PlaybackSceneSettings settings;
        settings.autoPlay = true;
        settings.recording = (Folder() / "walk.tfs").string();
        if (withMesh) settings.tiles = {(Folder() / "room.glb").string()};
        Tessel::Vela::Toolbox::Scenes::RegisterPlaybackScene(settings);
        Engine::SceneManager::LoadScene(Tessel::Vela::Toolbox::Scenes::PlaybackSceneName);
        Engine::FrameLoop::SetStepSeconds(1.0 / StreamFps);
        Engine::FrameLoop::Step();
        auto* session = Engine::GameObject::FindObjectOfType<AR::ARSession>();
        std::size_t delivered = 0;
        if (session) session->FrameChange.Add([&delivered](const AR::OutputFrame&, const glm::quat&) { ++delivered; });
        // The replay starts by itself once the stream's metadata is in.
        AR::FramePlayer* player = nullptr;
        for (int i = 0; i < 600 && !(player && player->IsPlaying()); ++i) {
            Engine::FrameLoop::Step();
            player = Engine::GameObject::FindObjectOfType<AR::FramePlayer>();
        }
        const std::size_t before = delivered;
        const auto start = Clock::now();
        while (player && player->IsPlaying()) Engine::FrameLoop::Step();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += took;
        frames += delivered - before;
        state.SetIterationTime(delivered > before ? took / static_cast<double>(delivered - before) : 0);
        meshes = Window()->sceneView().meshPass().meshesDrawn();
    }
    Engine::Reset();
    Tessel::Vela::EditorDelegate::Install(nullptr);
    const double fps = frames ? static_cast<double>(frames) / seconds : 0;
    state.counters["ms_per_frame"] = frames ? 1e3 * seconds / static_cast<double>(frames) : 0;
    state.counters["fps"] = fps;
    state.counters["x_real_time"] = fps / StreamFps;
    state.counters["meshes"] = static_cast<double>(meshes);
}

void ReplayWithMesh(benchmark::State& state) { Replay(state, true); }
void ReplayWithoutMesh(benchmark::State& state) { Replay(state, false); }

}  // namespace

BENCHMARK(ReplayWithMesh)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(ReplayWithoutMesh)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

int main(int argc, char** argv) {
    const int status = Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        const auto mesh = reporter.Seconds("ReplayWithMesh");
        const auto plain = reporter.Seconds("ReplayWithoutMesh");
        if (!mesh || !plain || *mesh <= 0 || *plain <= 0) return;
        std::printf(
            "desk replay 1280x720: %.1f frames/s with the mesh overlay = %.2fx real time (60 fps); "
            "%.1f frames/s without the mesh; mesh cost ratio %.2f\n",
            1.0 / *mesh, 1.0 / *mesh / StreamFps, 1.0 / *plain, *mesh / *plain);
    });
    Window().reset();
    return status;
}
