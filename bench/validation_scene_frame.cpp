// One frame of the AR validation scene's own logic with 1,000 placed annotations, beside the frame
// budget of a 60 Hz screen and beside a plain peer doing the same arithmetic.
//
//   BM_ValidationSceneFrame  the "ValidationToolAR" scene, headless, its session fed one fresh camera
//                            frame per step by a manual source (a new frame with its own index and
//                            timestamp, which the bench lets go once pushed, as a camera does; the
//                            picture is made once and shared, so no rendering of the synthetic room
//                            is measured; each frame turns the camera): 1,000 boxes, each with its axis marker and a
//                            name label, and a Found answer on the localize toolbar. One iteration is one
//                            FrameLoop::Step(): the session's frame (camera pose, camera image, the
//                            annotation tint), the status and message lines, the scan-line switch,
//                            the toolbar's text and colours, and 1,000 labels turned to the camera.
//   BM_PlainFacingPeer       the peer: 1,000 look-at rotations on plain glm vectors and one status
//                            line formatted with fmt, walked once per iteration.
//
// After the run: "ratio_vs_frame_budget: R" (the scene's frame over 16.7 ms; the goal is below 0.06,
// i.e. under 1 ms), "ratio_vs_plain_peer: R", and the share of the measured frames the session
// dropped (counter "dropped"; a dropped frame is not delivered, so it would make the frame cheap).
#include "ar/session/ARSession.h"
#include "ar/sources/ManualFrameSource.h"
#include "ar/synth/SyntheticFrameSource.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "localize/LocalizeToolbar.h"
#include "scenes/ToolboxScenes.h"
#include "validation/MapValidationTool.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Tessel;
using namespace Tessel::Engine;

constexpr int AnnotationCount = 1000;
constexpr double FrameBudgetSeconds = 1.0 / 60.0;
double droppedShare = 0;  // of the measured frames, by the session

std::vector<glm::vec3> Positions() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-5.0f, 5.0f);
    std::vector<glm::vec3> positions;
    for (int i = 0; i < AnnotationCount; ++i)
        positions.emplace_back(spread(random), spread(random) * 0.3f + 1.5f, spread(random));
    return positions;
}

void BM_ValidationSceneFrame(benchmark::State& state) {
    EngineScope engine;
    Vela::Toolbox::Scenes::RegisterToolboxScenes(Vela::Service::NetworkSettings::Defaults(),
                                                 Vela::Toolbox::Scenes::DesktopFrameSource::Synthetic);
    SceneManager::LoadScene("ValidationToolAR");
    FrameLoop::Step();  // the scene is built; its session starts at the next step
    auto* tool = GameObject::FindObjectsOfType<Vela::Validation::MapValidationTool>().front();
    // Pictures made once instead of the walk rendered live: the scene's logic alone is measured.
    AR::Synth::SyntheticFrameSource* walk = nullptr;
    for (auto* source : GameObject::FindObjectsOfType<AR::Synth::SyntheticFrameSource>(true)) walk = source;
    const std::shared_ptr<const AR::InputFrameData> first = walk->RenderFrame(10);
    walk->gameObject()->SetActive(false);
    std::int64_t made = 0;
    // A new frame each time, turned by 10° more; only the session holds it once pushed.
    const auto fresh = [&] {
        auto frame = std::make_shared<AR::InputFrameData>(*first);
        frame->index = ++made;
        frame->timestamp = first->timestamp + static_cast<double>(made) / 30.0;
        frame->cameraPose.rotation =
            glm::angleAxis(glm::radians(10.0f * static_cast<float>(made % 36)), glm::vec3(0, 1, 0));
        return std::shared_ptr<const AR::InputFrameData>(std::move(frame));
    };
    auto* feed =
        GameObject::Create("ManualFrameSource", tool->Session()->gameObject())->AddComponent<AR::ManualFrameSource>();
    const auto positions = Positions();
    for (int i = 0; i < AnnotationCount; ++i) {
        GameObject* box = tool->MakeBox(fmt::format("Shelf {}", i));
        box->transform()->SetPosition(positions[static_cast<std::size_t>(i)]);
        box->transform()->SetLocalScale(glm::vec3(0.4f));
    }
    Vela::Validation::Data::TrackerResponseFacts facts;
    facts.status = AR::VelaTrackerLocalizationStatus::Found;
    tool->Toolbar()->SetResolveData(Vela::Validation::Data::ResolveData(facts));
    FrameLoop::Step();  // labels and their text shader start
    // One frame before measuring, so that the status line has seen the session track (the tool may
    // update before the session in a frame).
    feed->Push(fresh());
    FrameLoop::Step();
    FrameLoop::Step();
    const std::int64_t droppedBefore = tool->Session()->droppedFrames();
    for (auto _ : state) {
        feed->Push(fresh());
        FrameLoop::Step();
    }
    const std::int64_t dropped = tool->Session()->droppedFrames() - droppedBefore;
    state.counters["dropped"] = static_cast<double>(dropped);
    droppedShare = static_cast<double>(dropped) / static_cast<double>(state.iterations());
    // The frames did reach the session (else the measure is of an idle scene).
    if (tool->StatusLine().find("Manual (Tracking)") == std::string::npos) {
        state.SkipWithError(("the session saw no frames: " + tool->StatusLine()).c_str());
    }
    state.SetItemsProcessed(state.iterations() * AnnotationCount);
}
BENCHMARK(BM_ValidationSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainFacingPeer(benchmark::State& state) {
    const auto positions = Positions();
    std::vector<glm::quat> rotations(positions.size());
    glm::vec3 eye(0.0f, 1.5f, 0.0f);
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.001f;
        eye.x = step;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            rotations[i] = glm::quatLookAtLH(glm::normalize(eye - positions[i]), glm::vec3(0, 1, 0));
        }
        std::string status = fmt::format("Device Model: {} {}\n{} ({}) | Loc ({}) | Anno ({})", "PC", "", "Synthetic",
                                         "Tracking", "ON", "Ready");
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(rotations.front());
    state.SetItemsProcessed(state.iterations() * AnnotationCount);
}
BENCHMARK(BM_PlainFacingPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& measured) {
        const auto scene = measured.Seconds("BM_ValidationSceneFrame");
        const auto peer = measured.Seconds("BM_PlainFacingPeer");
        if (!scene) return;
        std::printf("ratio_vs_frame_budget: %.4f (scene frame %.3f ms with %d annotations, budget %.1f ms)\n",
                    *scene / FrameBudgetSeconds, *scene * 1e3, AnnotationCount, FrameBudgetSeconds * 1e3);
        std::printf("frames dropped by the session: %.2f %% of the measured frames\n", droppedShare * 100.0);
        if (peer && *peer > 0) {
            std::printf("ratio_vs_plain_peer: %.1f (plain facing and status line %.3f ms)\n", *scene / *peer,
                        *peer * 1e3);
        }
    });
}
