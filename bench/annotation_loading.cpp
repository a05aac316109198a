// Cost of placing annotations with the 0.5 loader, beside building the same scene objects by hand.
//
//   BM_LoadTvaV0_5          AnnotationLoaderV0_5::LoadTva of a decoded document with 100 blocks and
//                           100,000 named cube nodes on them (node maker: one plain scene object each)
//   BM_PlainSceneObjects    the peer: 100 block objects and 100,000 child objects created directly, each
//                           given the same converted local pose, without loader, holder or node components
//
// The scene is reset between iterations, outside the timed part. After the run a line
// "ratio_vs_plain_objects: R" gives the loader's time per node divided by the peer's.
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "mapscene/BlockHolder.h"
#include "validation/loaders/AnnotationLoaderV0_5.h"
#include "validation/tva/TransformExt.h"
#include "validation/tva/TvaV0_5.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Tessel;
using Engine::GameObject;
namespace v0_5 = Vela::Tva::v0_5;

constexpr int BlockCount = 100;
constexpr int NodeCount = 100000;

Vela::Tva::Guid MakeGuid(std::uint32_t kind, std::uint32_t index) {
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kind >> (24 - 8 * i));
        bytes[static_cast<std::size_t>(12 + i)] = static_cast<std::uint8_t>(index >> (24 - 8 * i));
    }
    return Vela::Tva::Guid(bytes);
}

const v0_5::Tva& Document() {
    static const v0_5::Tva document = [] {
        v0_5::Tva tva;
        for (int b = 0; b < BlockCount; ++b) {
            v0_5::Block block;
            block.id = MakeGuid(0xB10C, static_cast<std::uint32_t>(b));
            block.timestamp = "1701234567";
            block.transform = Vela::Tva::Transform{{b * 10.0f, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
            tva.blocks.push_back(block);
        }
        for (int n = 0; n < NodeCount; ++n) {
            v0_5::Node node;
            node.id = MakeGuid(0x0DE, static_cast<std::uint32_t>(n));
            node.timestamp = "1701234600";
            node.geometry = "cube";
            node.parent = Vela::Tva::BlockParent{tva.blocks[static_cast<std::size_t>(n % BlockCount)].id, "1701234567"};
            node.transform = {{n * 0.01f, 1.5f, n * -0.02f}, {0, 0.3826834f, 0, 0.9238795f}, {0.5f, 0.5f, 0.5f}};
            node.SetName(Optional<std::string>::CreateSome("Node " + std::to_string(n)));
            tva.annotations.emplace_back(std::move(node));
        }
        return tva;
    }();
    return document;
}

void BM_LoadTvaV0_5(benchmark::State& state) {
    const v0_5::Tva& tva = Document();
    const Vela::Validation::NodeMaker maker = [](const std::string& name, MapScene::GeometryType,
                                                 const Optional<std::string>&) { return GameObject::Create(name); };
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Reset();
        auto* holder = GameObject::Create("MapHolder")->AddComponent<MapScene::BlockHolder>();
        state.ResumeTiming();
        Vela::Validation::AnnotationLoaderV0_5::LoadTva(tva, *holder, maker);
        benchmark::DoNotOptimize(holder);
    }
    Engine::Reset();  // after the timed loop
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(BM_LoadTvaV0_5)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_PlainSceneObjects(benchmark::State& state) {
    const v0_5::Tva& tva = Document();
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Reset();
        state.ResumeTiming();
        GameObject* root = GameObject::Create("BlockRoot");
        std::vector<GameObject*> blocks;
        blocks.reserve(BlockCount);
        for (const v0_5::Block& block : tva.blocks) {
            GameObject* object = GameObject::Create(block.id.ToString(), root);
            Vela::Tva::TransformExt::ToScene(block.transform)
                .value_or(MapScene::LocalTransform{})
                .ApplyTo(*object->transform());
            blocks.push_back(object);
        }
        for (std::size_t n = 0; n < tva.annotations.size(); ++n) {
            const auto& node = std::get<v0_5::Node>(tva.annotations[n]);
            GameObject* object = GameObject::Create(node.Name().Value(), blocks[n % BlockCount]);
            Vela::Tva::TransformExt::ToLocal(node.transform, *object->transform());
        }
        benchmark::DoNotOptimize(root);
    }
    Engine::Reset();  // after the timed loop
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(BM_PlainSceneObjects)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& measured) {
        const auto loader = measured.Seconds("BM_LoadTvaV0_5");
        const auto plain = measured.Seconds("BM_PlainSceneObjects");
        if (!loader || !plain || *plain <= 0) return;
        std::printf("ratio_vs_plain_objects: %.2f (loader %.0f ns per node, plain objects %.0f ns per node)\n",
                    *loader / *plain, *loader * 1e9 / NodeCount, *plain * 1e9 / NodeCount);
    });
}
