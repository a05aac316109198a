// Cost of the frame loop per component update, beside a plain loop over the same work.
//
//   BM_FrameLoopUpdate   10,000 components on 10,000 objects, one FrameLoop::Step() per iteration
//                        (every phase runs; only Update has work)
//   BM_PlainVirtualLoop  the peer: a vector of 10,000 objects with a virtual Update doing the same
//                        arithmetic, walked once per iteration
//
// After the run a line "ratio_vs_plain_loop: R" gives the frame loop's time per update divided by the
// plain loop's.
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine;

constexpr int ComponentCount = 10000;

inline float Work(float value) { return value * 0.999f + 0.5f; }

class Integrator : public Component {
public:
    float value = 1.0f;

protected:
    void Update() override { value = Work(value); }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};

struct PlainIntegrator : PlainBase {
    float value = 1.0f;
    void Update() override { value = Work(value); }
};

void BM_FrameLoopUpdate(benchmark::State& state) {
    EngineScope engine;
    std::vector<Integrator*> components;
    for (int i = 0; i < ComponentCount; ++i) {
        components.push_back(GameObject::Create("Object")->AddComponent<Integrator>());
    }
    FrameLoop::Step();  // Start runs here
    for (auto _ : state) {
        FrameLoop::Step();
    }
    benchmark::DoNotOptimize(components.front()->value);
    state.SetItemsProcessed(state.iterations() * ComponentCount);
}
BENCHMARK(BM_FrameLoopUpdate);

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < ComponentCount; ++i) {
        objects.push_back(std::make_unique<PlainIntegrator>());
    }
    for (auto _ : state) {
        for (auto& object : objects) {
            object->Update();
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(static_cast<PlainIntegrator*>(objects.front().get())->value);
    state.SetItemsProcessed(state.iterations() * ComponentCount);
}
BENCHMARK(BM_PlainVirtualLoop);

}  // namespace

int main(int argc, char** argv) {
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& measured) {
        const auto loop = measured.Seconds("BM_FrameLoopUpdate");
        const auto plain = measured.Seconds("BM_PlainVirtualLoop");
        if (!loop || !plain || *plain <= 0) return;
        std::printf("ratio_vs_plain_loop: %.2f (frame loop %.1f ns per update, plain loop %.1f ns per update)\n",
                    *loop / *plain, *loop * 1e9 / ComponentCount, *plain * 1e9 / ComponentCount);
    });
}
