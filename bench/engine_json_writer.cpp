// Writing a UI-dump-sized JSON document: the engine's JsonWriter beside nlohmann::json building and
// dumping the same document. The printed ratio is nlohmann time / JsonWriter time (above 1: ours is
// faster).
#include "base/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int objectCount = 400;

std::string WithEngineWriter() {
    Tessel::Engine::JsonWriter out;
    out.BeginObject().Key("scene").String("ValidationTool").Key("objects").BeginArray();
    for (int i = 0; i < objectCount; ++i) {
        out.BeginObject()
            .Key("name")
            .String("Row" + std::to_string(i))
            .Key("path")
            .String("Canvas/List/Content/Row" + std::to_string(i))
            .Key("active")
            .Bool(true)
            .Key("controls")
            .BeginArray()
            .BeginObject()
            .Key("type")
            .String("Text")
            .Key("enabled")
            .Bool(true)
            .Key("text")
            .String("\u5730\u56fe \"A\"\n")
            .EndObject()
            .BeginObject()
            .Key("type")
            .String("Slider")
            .Key("value")
            .Double(i * 0.1)
            .EndObject()
            .EndArray()
            .EndObject();
    }
    out.EndArray().EndObject();
    return out.Take();
}

std::string WithNlohmann() {
    nlohmann::ordered_json root;
    root["scene"] = "ValidationTool";
    auto& objects = root["objects"] = nlohmann::ordered_json::array();
    for (int i = 0; i < objectCount; ++i) {
        nlohmann::ordered_json object;
        object["name"] = "Row" + std::to_string(i);
        object["path"] = "Canvas/List/Content/Row" + std::to_string(i);
        object["active"] = true;
        object["controls"] =
            nlohmann::ordered_json::array({{{"type", "Text"}, {"enabled", true}, {"text", "\u5730\u56fe \"A\"\n"}},
                                           {{"type", "Slider"}, {"value", i * 0.1}}});
        objects.push_back(std::move(object));
    }
    return root.dump();
}

void BM_EngineJsonWriter(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WithEngineWriter());
}
void BM_NlohmannDump(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WithNlohmann());
}
BENCHMARK(BM_EngineJsonWriter);
BENCHMARK(BM_NlohmannDump);

// Times both side by side in one run and prints the ratio.
void BM_Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(WithEngineWriter());
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(WithNlohmann());
        peer += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["nlohmann_over_engine"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK(BM_Ratio)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
