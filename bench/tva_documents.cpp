// Annotation documents of 100,000 annotations: decoding and encoding by the toolbox beside
// nlohmann/json doing the same parse and dump in the same run, and decoding beside a bare simdjson
// parse of the same text. The bare parse is simdjson's DOM parse: it checks the whole text and
// converts every value into the parser's tape (each number parsed, each string unescaped), the work
// the decoder's parser does too, batch by batch; it reuses one parser and a padded copy of the text
// made before the timing, so it is the floor of any decoder that reads the document through
// simdjson. The decoder does that and more: it scans the text for its batches, copies each for its
// parser and builds the records. Freeing the records is the caller's work, not the decoder's:
// Tva_Decode frees each iteration's records inside the timing, Tva_DecodeOnly outside it (timing
// paused while they are destroyed), and both are printed beside the bare parse. After the run a line
// per job prints the peer's time divided by the toolbox's (above 1: the toolbox is faster), and the
// decoder's time over the bare parse; the goal (within 2x) is set on the decode without freeing.
#include "validation/tva/TvaDecoder.h"
#include "validation/tva/TvaEncoder.h"
#include "validation/tva/TvaV0_5.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace {

namespace Tva = Tessel::Vela::Tva;

// Every fifth annotation is a route, so the document holds 80,000 nodes and 20,000 routes.
constexpr int annotationCount = 100000;
constexpr int blockCount = 50;

// Builds the same id for the same kind and index on every call, so references can be made by
// calling it again instead of looking ids up. The kind fills bytes 0 to 3 and the index bytes 12
// to 15, high byte first: kind 0xB10C with index 3 starts 00 00 B1 0C and ends 00 00 00 03.
Tva::Guid MakeGuid(std::uint32_t kind, std::uint32_t index) {
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(kind >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));
    // Bytes 6 and 8 carry the version 4 and variant marks of a random UUID. They lie outside both
    // number fields, so different pairs of kind and index keep different ids.
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return Tva::Guid(bytes);
}

// A 0.5 document as the authoring tool writes them: blocks with locations, cube and point nodes with
// names (some Chinese), and navigation routes between consecutive points.
std::string MakeDocumentText() {
    Tva::v0_5::Tva tva;
    tva.generatedBy = Tva::TvaEncoder::GeneratedBy;
    for (int b = 0; b < blockCount; ++b) {
        tva.blocks.push_back(Tva::v0_5::Block{
            MakeGuid(0xB10C, static_cast<std::uint32_t>(b)), std::to_string(1701234567 + b),
            Tessel::Optional<Tva::Location>::CreateSome({31.2304 + b * 1e-4, 121.4737 - b * 1e-4, 4.5}),
            Tva::Transform{{b * 10.5f, 0, -b * 3.25f}, {0, 0.7071068f, 0, 0.7071068f}, {1, 1, 1}}, b % 2 == 0});
    }
    for (int i = 0; i < annotationCount; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        // A route comes after four nodes, so the two annotations before it are nodes and never
        // routes. For i = 9 the members are nodes 8 and 7, both already in the document.
        if (i % 5 == 4) {
            Tva::v0_5::Relationship route;
            route.id = MakeGuid(0x2007E, index);
            route.timestamp = std::to_string(1701300000 + i);
            route.featureType = Tessel::Optional<std::string>::CreateSome("navPointGraph");
            route.members = {MakeGuid(0xA0, index - 1), MakeGuid(0xA0, index - 2)};
            route.SetCategory(Tessel::Optional<std::string>::CreateSome("route"));
            route.SetIsDirected(i % 2 == 0);
            // The remainder is taken before the sum, so weights run from 1.5 to 7.5; i = 9 gives
            // 3.5.
            route.SetProperty("weight", Tessel::Optional<double>::CreateSome(1.5 + i % 7));
            tva.annotations.emplace_back(route);
            continue;
        }
        Tva::v0_5::Node node;
        node.id = MakeGuid(0xA0, index);
        node.timestamp = std::to_string(1701300000 + i);
        node.geometry = i % 2 == 0 ? "cube" : "point";
        node.featureType = Tessel::Optional<std::string>::CreateSome(i % 2 == 0 ? "box" : "navPointGraph");
        node.SetName(Tessel::Optional<std::string>::CreateSome(i % 3 == 0 ? "\u5165\u53e3 " + std::to_string(i)
                                                                          : "Point " + std::to_string(i)));
        // The parent must repeat both the id and the timestamp of a block made above. Annotation
        // 123 belongs to block 23, whose timestamp is 1701234590 in both places.
        const auto block = MakeGuid(0xB10C, index % blockCount);
        node.parent = Tva::BlockParent{block, std::to_string(1701234567 + i % blockCount)};
        node.transform =
            Tva::Transform{{i * 0.01f, 1.25f, -i * 0.003f}, {0, 0.38268343f, 0, 0.9238795f}, {0.5f, 0.5f, 2}};
        tva.annotations.emplace_back(node);
    }
    return Tva::TvaEncoder::Encode(tva);
}

// Built on the first call and kept until the program ends, so both libraries work on the very same
// text.
const std::string& DocumentText() {
    static const std::string text = MakeDocumentText();
    return text;
}

// Call after the timed loop, when the iteration count is final. Encoding jobs are also rated by
// the size of this text, not by the length of their own output, which keeps the byte rates of a
// pair comparable.
void ReportBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(DocumentText().size()));
}

void Tva_Decode(benchmark::State& state) {
    // Handing the result to DoNotOptimize keeps the compiler from dropping work whose result is
    // otherwise unused.
    for (auto _ : state) benchmark::DoNotOptimize(Tva::TvaDecoder::Decode(DocumentText()));
    ReportBytes(state);
}

void Tva_DecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto tva = Tva::TvaDecoder::Decode(DocumentText());
        benchmark::DoNotOptimize(tva.get());
        state.PauseTiming();
        tva.reset();
        state.ResumeTiming();
    }
    ReportBytes(state);
}

void Nlohmann_Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(DocumentText()));
    ReportBytes(state);
}

void Simdjson_Parse(benchmark::State& state) {
    simdjson::dom::parser parser;
    const simdjson::padded_string text(DocumentText());
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) state.SkipWithError("simdjson refused the document");
        benchmark::DoNotOptimize(root);
    }
    ReportBytes(state);
}

void Tva_Encode(benchmark::State& state) {
    // Decoding stays ahead of the loop so that only encoding is timed.
    auto tva = Tva::TvaDecoder::Decode(DocumentText());
    for (auto _ : state) benchmark::DoNotOptimize(Tva::TvaEncoder::Encode(*tva));
    ReportBytes(state);
}

void Nlohmann_Encode(benchmark::State& state) {
    const auto json = nlohmann::json::parse(DocumentText());
    // An indent of -1 gives compact output without line breaks, and true escapes the Chinese
    // names.
    for (auto _ : state) benchmark::DoNotOptimize(json.dump(-1, ' ', true));  // ensure_ascii, as the document
    ReportBytes(state);
}

void Tva_DecodeEncode(benchmark::State& state) {
    for (auto _ : state) {
        auto tva = Tva::TvaDecoder::Decode(DocumentText());
        benchmark::DoNotOptimize(Tva::TvaEncoder::Encode(*tva));
    }
    ReportBytes(state);
}

void Nlohmann_DecodeEncode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(DocumentText()).dump(-1, ' ', true));
    ReportBytes(state);
}

BENCHMARK(Tva_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Tva_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Nlohmann_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Simdjson_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(Tva_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Nlohmann_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Tva_DecodeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(Nlohmann_DecodeEncode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& measured) {
        std::printf("document: %d annotations, %zu bytes\n", annotationCount, DocumentText().size());
        for (const char* job : {"Decode", "Encode", "DecodeEncode"}) {
            const auto ours = measured.Seconds(std::string("Tva_") + job);
            const auto peer = measured.Seconds(std::string("Nlohmann_") + job);
            if (!ours || !peer) continue;
            std::printf("%-13s toolbox %8.2f ms  nlohmann/json %8.2f ms  nlohmann/toolbox %.2fx\n", job, *ours * 1e3,
                        *peer * 1e3, *peer / *ours);
        }
        const auto bare = measured.Seconds("Simdjson_Parse");
        const auto decodeAndFree = measured.Seconds("Tva_Decode");
        const auto decodeOnly = measured.Seconds("Tva_DecodeOnly");
        if (decodeAndFree && bare) {
            std::printf("Decode+free   toolbox %8.2f ms  bare simdjson parse %8.2f ms  toolbox/simdjson %.2fx\n",
                        *decodeAndFree * 1e3, *bare * 1e3, *decodeAndFree / *bare);
        }
        if (decodeOnly && bare) {
            std::printf(
                "Decode        toolbox %8.2f ms  bare simdjson parse %8.2f ms  toolbox/simdjson %.2fx "
                "(goal <= 2x; records freed outside the timing)\n",
                *decodeOnly * 1e3, *bare * 1e3, *decodeOnly / *bare);
        }
    });
}
