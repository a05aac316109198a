// Cost of the record JSON form on 10,000 result records, beside nlohmann/json doing the same dump and
// parse in the same run.
//
//   BM_ResultWrite_Toolbox     ToRecordJson of each record (exact number and escape forms)
//   BM_ResultWrite_Nlohmann    the peer: dump() of each record's JSON tree (ASCII escapes on)
//   BM_ResultRead_Toolbox      FromRecordJson<ResolveData> of each text: parse and fill typed records
//   BM_ResultRead_Nlohmann     the peer: json::parse of each text into its tree
//   BM_SidecarWrite_Toolbox    ToRecordJson of one sidecar holding 10,000 frame entries
//   BM_SidecarWrite_Nlohmann   the peer: dump() of the same sidecar's tree
//
// After the run one line per pair, "ratio_<pair>: R", gives the toolbox's time divided by the peer's
// (below 1: the toolbox is faster).
#include "framestream/record/FrameData.h"
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

namespace Data = Tessel::Vela::Validation::Data;
namespace AR = Tessel::AR;

// Serves as the workload size, the items counted per iteration and the per-record divisor in main,
// so those three stay in step when it changes.
constexpr int RecordCount = 10000;

// Derives everything from the index, so each run measures the same data. The remainders mix the
// shapes: record 0 has a location but no spatial information and no block, while record 1 has
// spatial information and one block but no location.
Data::ResolveData MakeRecord(int index) {
    Data::TrackerResponseFacts facts;
    // Steps of about a thirtieth of a second give the timestamps long fractions to print and
    // parse: record 1 gets 1000.0333333.
    facts.frameTimestamp = 1000.0 + index * 0.0333333;
    facts.hasSpatialInformation = index % 7 != 0;
    facts.trackingStatus = AR::MotionTrackingStatus::Tracking;
    facts.camera = {{1920, 1440}, {1450.25f + index * 0.001f, 1451.5f}, {960.125f, 720.75f}};
    // The reading reuses the frame's timestamp, so facts.frameTimestamp has to be set before this.
    facts.acceleration =
        Tessel::Optional<AR::AccelerometerResult>::CreateSome({0.01f * index, -9.80665f, 0.125f, facts.frameTimestamp});
    // One record in three, 3,334 of the 10,000, carries a location; the rest leave the optional as
    // it was constructed.
    if (index % 3 == 0) {
        facts.location = Tessel::Optional<AR::LocationResult>::CreateSome(
            {31.2304 + index * 1e-6, 121.4737, 4.5, 3.0, 5.0, true, true, true});
    }
    // Multiples of 5 are not found, so 2,000 records get no block and 8,000 get one.
    facts.status =
        index % 5 == 0 ? AR::VelaTrackerLocalizationStatus::NotFound : AR::VelaTrackerLocalizationStatus::Found;
    if (facts.status == AR::VelaTrackerLocalizationStatus::Found) {
        Data::BlockInstance block;
        block.blockId = "block-" + std::to_string(index % 40);
        // Two three-byte UTF-8 characters and a part in quotes ("B7" for index 47) bring both
        // non-ASCII text and quote escapes into the measurement.
        block.name = "\xE4\xB8\xAD\xE5\xBA\xAD \"B" + std::to_string(index % 40) + "\"";
        // Sixteen different floats per pose: for index 1, element 3 is about 0.3 + 0.001 = 0.301.
        for (int i = 0; i < 16; ++i)
            block.pose[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i) + 0.001f * index;
        facts.instances.push_back(block);
    }
    facts.serverResponseDuration = Tessel::Optional<double>::CreateSome(0.35 + index * 1e-5);
    facts.serverCalculationDuration = Tessel::Optional<double>::CreateSome(0.12 + index * 1e-5);
    facts.extraInfo = R"({"rotate":90,"locTotal":150.25,"locFeature":60.5,"locMatch":70.125,"netTotal":20.5})";
    Data::ResolveData record(facts);
    record.device = Data::Device("ARCore");
    record.request = Data::RequestInfo{{"https://cls-api.cls.vela.example/api/v1/localize", "app-0001"}};
    return record;
}

// The same content in three forms: records[i], texts[i] and trees[i] belong together, so both
// sides of a pair work on equal data. The trees are parsed from the toolbox's own text, which
// keeps a second conversion from drifting away from the first.
struct Workload {
    std::vector<Data::ResolveData> records;
    std::vector<std::string> texts;
    std::vector<nlohmann::json> trees;
    Data::FrameData sidecar;
    nlohmann::json sidecarTree;

    Workload() : sidecar(true) {
        sidecar.device = Data::Device("ARCore");
        for (int i = 0; i < RecordCount; ++i) {
            records.push_back(MakeRecord(i));
            texts.push_back(Data::ToRecordJson(records.back()));
            trees.push_back(nlohmann::json::parse(texts.back()));
            // The dereference needs deviceInput to be set. MakeRecord does not assign it directly
            // and relies on the ResolveData constructor for it.
            sidecar.Add(*records.back().deviceInput);
        }
        // Parsed after the loop because the tree is a snapshot: entries added to sidecar later
        // would be missing from it.
        sidecarTree = nlohmann::json::parse(Data::ToRecordJson(sidecar));
    }
};

// Built once, on the first call, then shared read-only. The benchmarks call this before their
// timing loops, so the build is not measured.
const Workload& Records() {
    static const Workload workload;
    return workload;
}

void BM_ResultWrite_Toolbox(benchmark::State& state) {
    const Workload& work = Records();
    // Summed over all iterations, because SetBytesProcessed takes the total of the run, not the
    // size of one pass.
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& record : work.records) {
            // The string is created and freed inside the timed loop here and in the peer, so
            // allocation counts on both sides.
            std::string text = Data::ToRecordJson(record);
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ResultWrite_Toolbox)->Unit(benchmark::kMillisecond);

void BM_ResultWrite_Nlohmann(benchmark::State& state) {
    const Workload& work = Records();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& tree : work.trees) {
            // An indent of -1 gives the compact one-line form. The last argument turns on ASCII
            // escapes; without it the non-ASCII block names would be copied out as UTF-8 and the
            // peer would skip that work.
            std::string text = tree.dump(-1, ' ', true);
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ResultWrite_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_ResultRead_Toolbox(benchmark::State& state) {
    const Workload& work = Records();
    for (auto _ : state) {
        for (const auto& text : work.texts) {
            auto record = Data::FromRecordJson<Data::ResolveData>(text);
            benchmark::DoNotOptimize(record.response);
        }
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ResultRead_Toolbox)->Unit(benchmark::kMillisecond);

void BM_ResultRead_Nlohmann(benchmark::State& state) {
    const Workload& work = Records();
    for (auto _ : state) {
        for (const auto& text : work.texts) {
            auto tree = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(tree);
        }
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ResultRead_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_SidecarWrite_Toolbox(benchmark::State& state) {
    const Workload& work = Records();
    for (auto _ : state) {
        std::string text = Data::ToRecordJson(work.sidecar);
        benchmark::DoNotOptimize(text.data());
    }
    // One iteration writes a single text but counts as 10,000 items, since the sidecar was given
    // one entry per record.
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_SidecarWrite_Toolbox)->Unit(benchmark::kMillisecond);

void BM_SidecarWrite_Nlohmann(benchmark::State& state) {
    const Workload& work = Records();
    for (auto _ : state) {
        std::string text = work.sidecarTree.dump(-1, ' ', true);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_SidecarWrite_Nlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& measured) {
        // These are the middle parts of the benchmark names, so they must match the functions
        // above: "ResultRead" gives BM_ResultRead_Toolbox and BM_ResultRead_Nlohmann.
        for (const char* pair : {"ResultWrite", "ResultRead", "SidecarWrite"}) {
            const auto toolbox = measured.Seconds(std::string("BM_") + pair + "_Toolbox");
            const auto peer = measured.Seconds(std::string("BM_") + pair + "_Nlohmann");
            // A pair with an unmeasured side, as after a run with a benchmark filter, prints
            // nothing. The last test keeps the division defined.
            if (!toolbox || !peer || *peer <= 0) continue;
            // The seconds are for one iteration over 10,000 records, so 0.02 s prints as 0.02 *
            // 1e6 / 10000 = 2.0 us per record.
            std::printf("ratio_%s: %.2f (toolbox %.1f us, nlohmann %.1f us per record)\n", pair, *toolbox / *peer,
                        *toolbox * 1e6 / RecordCount, *peer * 1e6 / RecordCount);
        }
    });
}
