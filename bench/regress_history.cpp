// The regression history in a SQLite file, at the size of a big fleet run: appending one run of 1,000
// recordings, and reading back the last 100 such runs (each with its 1,000 recordings), beside the
// plain peer of the same rows written as JSON lines to a file (nlohmann/json; each append flushed to
// the disk as the history's transaction is).
//
//   BM_Append_History      RunHistory::Append of the run into a history that grows as it runs
//   BM_Append_JsonLines    the peer: the run's row and its 1,000 recording rows appended, fsync
//   BM_ReadLast100_History RunsOfSet, then Run() of each of the last 100 runs with its recordings
//   BM_ReadLast100_JsonLines  the peer: every line of a file of 100 such runs parsed back
//
// After the run: the milliseconds of each and "ratio_<pair>: R", the history's time divided by the
// peer's (below 1: the history is faster).
#include "regress/RegressionGates.h"
#include "regress/RunHistory.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace Tessel::Vela::Regress;

constexpr int Recordings = 1000;
constexpr int ReadRuns = 100;

Report MakeRun(int number) {
    Report report;
    report.created = "2027-01-03T20:00:00Z";
    report.appId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
    report.serviceName = "大厅";
    report.clientVersion = "2.7.0";
    for (int i = 0; i < Recordings; ++i) {
        RecordingResult r;
        r.name = "recording-" + std::to_string(i) + ".tfs";
        r.path = "/set/" + r.name;
        r.groundTruth = true;
        for (int a = 0; a < 20; ++a) {
            const bool found = (a + i + number) % 5 != 0;
            r.answers.push_back({static_cast<std::size_t>(a), found ? "Found" : "NotFound", 0.1 * a, 100 + 0.1 * a,
                                 0.03 + 0.001 * (a % 7),
                                 found ? std::optional<double>(0.2 + 0.01 * ((a * i) % 90)) : std::nullopt,
                                 found ? std::optional<double>(0.05) : std::nullopt});
            ++r.examined;
            r.found += found ? 1 : 0;
        }
        r.foundRatio = static_cast<double>(r.found) / static_cast<double>(r.examined);
        r.medianLatencySeconds = 0.033;
        r.positionCm = {0.4 + 0.001 * i, 0.9, 1.1};
        r.rotationDegrees = {0.05, 0.08, 0.1};
        r.failures = EvaluateGates(r, report.gates);
        report.recordings.push_back(std::move(r));
    }
    Conclude(report);
    return report;
}

std::filesystem::path Scratch(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vela-bench-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

nlohmann::json Maybe(const std::optional<double>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); }

// The peer's rows: the run's own, then one per recording and one per failed gate.
void AppendJsonLines(const std::filesystem::path& file, const HistoryRun& run, std::int64_t number) {
    std::string text = nlohmann::json{{"run", number},
                                      {"time", run.time},
                                      {"appId", run.appId},
                                      {"serviceName", run.serviceName},
                                      {"clientVersion", run.clientVersion},
                                      {"setKey", run.setKey},
                                      {"passed", run.passed},
                                      {"foundRatio", run.foundRatio},
                                      {"medianPositionCm", Maybe(run.medianPositionCm)},
                                      {"p90PositionCm", Maybe(run.p90PositionCm)},
                                      {"medianResponseMs", Maybe(run.medianResponseMs)}}
                           .dump() +
                       "\n";
    for (const HistoryRecording& r : run.recordings) {
        text += nlohmann::json{{"run", number},
                               {"name", r.name},
                               {"exitStatus", r.exitStatus},
                               {"answers", r.answers},
                               {"examined", r.examined},
                               {"found", r.found},
                               {"foundRatio", r.foundRatio},
                               {"medianPositionCm", Maybe(r.medianPositionCm)},
                               {"p90PositionCm", Maybe(r.p90PositionCm)},
                               {"maxPositionCm", Maybe(r.maxPositionCm)},
                               {"medianResponseMs", Maybe(r.medianResponseMs)},
                               {"passed", r.passed}}
                    .dump();
        text += "\n";
    }
    for (const GateFailure& f : run.failures) {
        text += nlohmann::json{{"run", number}, {"recording", f.recording}, {"gate", f.gate}, {"message", f.message}}
                    .dump();
        text += "\n";
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

void BM_Append_History(benchmark::State& state) {
    const Report report = MakeRun(0);
    const std::filesystem::path file = Scratch("append.sqlite");
    std::filesystem::remove(file);
    RunHistory history(file.string());
    for (auto _ : state) benchmark::DoNotOptimize(history.Append(report));
    state.SetItemsProcessed(state.iterations() * Recordings);
}
BENCHMARK(BM_Append_History)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Append_JsonLines(benchmark::State& state) {
    const HistoryRun run = HistoryRunOf(MakeRun(0));
    const std::filesystem::path file = Scratch("append.jsonl");
    std::filesystem::remove(file);
    std::int64_t number = 0;
    for (auto _ : state) AppendJsonLines(file, run, ++number);
    state.SetItemsProcessed(state.iterations() * Recordings);
}
BENCHMARK(BM_Append_JsonLines)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ReadLast100_History(benchmark::State& state) {
    const std::filesystem::path file = Scratch("read.sqlite");
    std::filesystem::remove(file);
    const Report report = MakeRun(1);
    {
        RunHistory history(file.string());
        for (int i = 0; i < ReadRuns; ++i) history.Append(report);
    }
    const std::string set = RecordingSetKey(report);
    for (auto _ : state) {
        RunHistory history(file.string());
        std::size_t rows = 0;
        const std::vector<HistoryRun> runs = history.RunsOfSet(report.appId, set);
        for (std::size_t i = runs.size() > ReadRuns ? runs.size() - ReadRuns : 0; i < runs.size(); ++i)
            rows += history.Run(runs[i].run)->recordings.size();
        if (rows != static_cast<std::size_t>(ReadRuns * Recordings)) state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * ReadRuns * Recordings);
}
BENCHMARK(BM_ReadLast100_History)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ReadLast100_JsonLines(benchmark::State& state) {
    const std::filesystem::path file = Scratch("read.jsonl");
    std::filesystem::remove(file);
    const HistoryRun run = HistoryRunOf(MakeRun(1));
    for (int i = 0; i < ReadRuns; ++i) AppendJsonLines(file, run, i + 1);
    for (auto _ : state) {
        std::ifstream in(file);
        std::size_t rows = 0;
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json row = nlohmann::json::parse(line);
            rows += row.contains("name") ? 1 : 0;
        }
        if (rows != static_cast<std::size_t>(ReadRuns * Recordings)) state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * ReadRuns * Recordings);
}
BENCHMARK(BM_ReadLast100_JsonLines)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    const int status = Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& measured) {
        for (const char* pair : {"Append", "ReadLast100"}) {
            const auto history = measured.Seconds(std::string("BM_") + pair + "_History");
            const auto peer = measured.Seconds(std::string("BM_") + pair + "_JsonLines");
            if (!history || !peer || *peer <= 0) continue;
            std::printf("%s: history %.1f ms, JSON lines %.1f ms; ratio_%s: %.2f\n", pair, *history * 1e3, *peer * 1e3,
                        pair, *history / *peer);
        }
    });
    std::error_code ignored;
    std::filesystem::remove_all(Scratch("").parent_path(), ignored);
    return status;
}
