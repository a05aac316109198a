// Cost of the frame loop per component update at 1k, 10k and 100k components, beside two plain loops
// doing the same work on every component (value = value * 0.999 + 0.5):
//
//   FrameLoop_N        N components, each on its own object, one FrameLoop::Step() per iteration (every
//                      phase runs; only Update has work). The component overrides Update as components
//                      do, protected, so its class's batch reaches it through the vtable.
//   FrameLoopDirect_N  the same with a public Update, which the batch names and calls directly.
//   PlainVirtual_N     peer: N small objects (vtable pointer and the float) packed in one array, each
//                      called through a base-class pointer; the hierarchy has two classes and the
//                      pointers are opaque to the compiler, so every call stays virtual.
//   Inlined_N          limit: the same packed objects, their Update called by its qualified name, which
//                      the compiler inlines into the loop.
//   Teardown_N         Engine::Reset() of N root objects with a component each, per root.
//
// After the runs, one line per size gives the frame loop's time per update divided by each peer's
// (CPU time of the thread, so that waiting for a core on a busy machine does not count).
// The goal, at most 1.5 times, is judged against the plain virtual loop for the usual (protected)
// Update, and against the inlined loop for a public Update, the only case the engine can inline; a
// last line compares the teardown cost per root at 100k with that at 1k (1 means linear).
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine;

constexpr int Sizes[] = {1000, 10000, 100000};
constexpr double Goal = 1.5;

inline float Work(float value) { return value * 0.999f + 0.5f; }

class Integrator : public Component {
public:
    float value = 1.0f;

protected:
    void Update() override { value = Work(value); }
};

class DirectIntegrator : public Component {
public:
    float value = 1.0f;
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

// Never in the measured array; it makes the call site a real choice between two overriders.
struct PlainDecay : PlainBase {
    float value = 1.0f;
    void Update() override { value *= 0.5f; }
};

template <typename T> void FrameLoopUpdates(benchmark::State& state, int count) {
    EngineScope engine;
    std::vector<T*> components;
    components.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        components.push_back(GameObject::Create("Object")->template AddComponent<T>());
    }
    FrameLoop::Step();  // Start runs here
    for (auto _ : state) {
        FrameLoop::Step();
    }
    float sum = 0.0f;
    for (const T* component : components) {
        sum += component->value;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * count);
}

void PlainVirtualLoop(benchmark::State& state, int count) {
    std::vector<PlainIntegrator> objects(static_cast<std::size_t>(count));
    PlainDecay other;
    std::vector<PlainBase*> pointers;
    pointers.reserve(objects.size() + 1);
    for (auto& object : objects) {
        pointers.push_back(&object);
    }
    pointers.push_back(&other);
    PlainBase** walk = pointers.data();
    const std::size_t walked = objects.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(walk);  // the compiler cannot know what the pointers point at
        for (std::size_t i = 0; i < walked; ++i) {
            walk[i]->Update();
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(objects.front().value);
    benchmark::DoNotOptimize(other.value);
    state.SetItemsProcessed(state.iterations() * count);
}

void InlinedLoop(benchmark::State& state, int count) {
    std::vector<PlainIntegrator> objects(static_cast<std::size_t>(count));
    PlainIntegrator* walk = objects.data();
    const std::size_t walked = objects.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(walk);
        for (std::size_t i = 0; i < walked; ++i) {
            walk[i].PlainIntegrator::Update();
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(objects.front().value);
    state.SetItemsProcessed(state.iterations() * count);
}

void Teardown(benchmark::State& state, int count) {
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        for (int i = 0; i < count; ++i) {
            GameObject::Create("Root")->AddComponent<Integrator>();
        }
        FrameLoop::Step();
        state.ResumeTiming();
        Reset();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

std::string NameOf(const char* what, int count) { return std::string(what) + "_" + std::to_string(count); }

void RegisterAll() {
    for (const int count : Sizes) {
        benchmark::RegisterBenchmark(NameOf("FrameLoop", count).c_str(),
                                     [count](benchmark::State& state) { FrameLoopUpdates<Integrator>(state, count); });
        benchmark::RegisterBenchmark(NameOf("FrameLoopDirect", count).c_str(), [count](benchmark::State& state) {
            FrameLoopUpdates<DirectIntegrator>(state, count);
        });
        benchmark::RegisterBenchmark(NameOf("PlainVirtual", count).c_str(),
                                     [count](benchmark::State& state) { PlainVirtualLoop(state, count); });
        benchmark::RegisterBenchmark(NameOf("Inlined", count).c_str(),
                                     [count](benchmark::State& state) { InlinedLoop(state, count); });
    }
    for (const int count : {1000, 100000}) {
        benchmark::RegisterBenchmark(NameOf("Teardown", count).c_str(), [count](benchmark::State& state) {
            Teardown(state, count);
        })->Iterations(count > 10000 ? 5 : 200);
    }
}

const char* Verdict(double ratio) { return ratio <= Goal ? "met" : "not met"; }

void PrintRatios(const Tessel::Bench::RatioReporter& measured) {
    std::printf(
        "goal: at most %.1fx the plain virtual loop (the peer); the inlined loop is the limit, shown "
        "beside it\n",
        Goal);
    for (const int count : Sizes) {
        const auto loop = measured.CpuSeconds(NameOf("FrameLoop", count));
        const auto direct = measured.CpuSeconds(NameOf("FrameLoopDirect", count));
        const auto plain = measured.CpuSeconds(NameOf("PlainVirtual", count));
        const auto inlined = measured.CpuSeconds(NameOf("Inlined", count));
        if (!loop || !direct || !plain || !inlined || *plain <= 0 || *inlined <= 0) {
            continue;
        }
        const double perUpdate = 1e9 / count;
        std::printf(
            "frame_loop_%d: %.2f ns per update (public Update %.2f ns) | vs plain virtual loop %.2f ns: "
            "%.2fx, public %.2fx, goal %s | vs inlined loop %.2f ns: %.2fx, public %.2fx, goal %s\n",
            count, *loop * perUpdate, *direct * perUpdate, *plain * perUpdate, *loop / *plain, *direct / *plain,
            Verdict(*loop / *plain), *inlined * perUpdate, *loop / *inlined, *direct / *inlined,
            Verdict(*direct / *inlined));
    }
    const auto small = measured.CpuSeconds(NameOf("Teardown", 1000));
    const auto large = measured.CpuSeconds(NameOf("Teardown", 100000));
    if (small && large && *small > 0) {
        std::printf("teardown: %.0f ns per root at 1k, %.0f ns at 100k: %.2fx per root (1 = linear)\n",
                    *small * 1e9 / 1000, *large * 1e9 / 100000, (*large / 100000) / (*small / 1000));
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    return Tessel::Bench::RunWithRatios(argc, argv, PrintRatios);
}
