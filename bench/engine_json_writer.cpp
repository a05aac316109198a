// Writing a UI-dump-sized JSON document (400 objects with two controls each) from values held in memory.
// Like with like: both sides turn the same data into the same document, and neither formats its values
// inside the timed loop (the names and paths are made beforehand).
//
//   EngineJsonWriter       the engine's JsonWriter writes the document from the values
//   NlohmannDumpPrebuilt   the peer: nlohmann::ordered_json dumps the same document from a tree built
//                          beforehand (its writer alone)
//   NlohmannBuildAndDump   for reference: nlohmann builds the ordered tree from the values and dumps
//                          it, which is what a caller of nlohmann does to write them
//
// After the run the ratios are printed: engine / prebuilt dump (the writers compared) and engine /
// build and dump.
#include "base/JsonWriter.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ObjectCount = 400;
constexpr const char* Label = "\u5730\u56fe \"A\"\n";

struct Row {
    std::string name;
    std::string path;
    double value = 0;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> made;
        for (int i = 0; i < ObjectCount; ++i) {
            made.push_back({"Row" + std::to_string(i), "Canvas/List/Content/Row" + std::to_string(i), i * 0.1});
        }
        return made;
    }();
    return rows;
}

std::string WithEngineWriter(const std::vector<Row>& rows) {
    Tessel::Engine::JsonWriter out;
    out.BeginObject().Key("scene").String("ValidationTool").Key("objects").BeginArray();
    for (const Row& row : rows) {
        out.BeginObject()
            .Key("name")
            .String(row.name)
            .Key("path")
            .String(row.path)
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
            .String(Label)
            .EndObject()
            .BeginObject()
            .Key("type")
            .String("Slider")
            .Key("value")
            .Double(row.value)
            .EndObject()
            .EndArray()
            .EndObject();
    }
    out.EndArray().EndObject();
    return out.Take();
}

nlohmann::ordered_json NlohmannTree(const std::vector<Row>& rows) {
    nlohmann::ordered_json root;
    root["scene"] = "ValidationTool";
    auto& objects = root["objects"] = nlohmann::ordered_json::array();
    for (const Row& row : rows) {
        nlohmann::ordered_json object;
        object["name"] = row.name;
        object["path"] = row.path;
        object["active"] = true;
        object["controls"] = nlohmann::ordered_json::array(
            {{{"type", "Text"}, {"enabled", true}, {"text", Label}}, {{"type", "Slider"}, {"value", row.value}}});
        objects.push_back(std::move(object));
    }
    return root;
}

void EngineJsonWriter(benchmark::State& state) {
    const std::vector<Row>& rows = Rows();
    for (auto _ : state) benchmark::DoNotOptimize(WithEngineWriter(rows));
}

void NlohmannDumpPrebuilt(benchmark::State& state) {
    const nlohmann::ordered_json tree = NlohmannTree(Rows());
    for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
}

void NlohmannBuildAndDump(benchmark::State& state) {
    const std::vector<Row>& rows = Rows();
    for (auto _ : state) benchmark::DoNotOptimize(NlohmannTree(rows).dump());
}

}  // namespace

int main(int argc, char** argv) {
    // Both write the same document (numbers may be spelled differently: 0 and 0.0), or the comparison
    // means nothing.
    if (nlohmann::ordered_json::parse(WithEngineWriter(Rows())) != NlohmannTree(Rows())) {
        std::fprintf(stderr, "the engine's writer and nlohmann do not write the same document\n");
        return 1;
    }
    benchmark::RegisterBenchmark("EngineJsonWriter", EngineJsonWriter);
    benchmark::RegisterBenchmark("NlohmannDumpPrebuilt", NlohmannDumpPrebuilt);
    benchmark::RegisterBenchmark("NlohmannBuildAndDump", NlohmannBuildAndDump);
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        const auto engine = reporter.Seconds("EngineJsonWriter");
        const auto dump = reporter.Seconds("NlohmannDumpPrebuilt");
        const auto build = reporter.Seconds("NlohmannBuildAndDump");
        if (!engine || !dump || !build) return;
        std::printf(
            "JSON text from values in memory, engine JsonWriter / nlohmann dump of a prebuilt tree (the "
            "writers alone): %.2f (%.1f us / %.1f us)\n",
            *engine / *dump, *engine * 1e6, *dump * 1e6);
        std::printf("engine JsonWriter / nlohmann building the tree and dumping it: %.2f (%.1f us / %.1f us)\n",
                    *engine / *build, *engine * 1e6, *build * 1e6);
    });
}
