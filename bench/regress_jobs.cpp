// `regress` on twenty recordings (the reference set of scripts/make-reference-set.sh, four copies of
// each of its five two-second recordings) against vela-localcloud in this process. Each replay is a
// vela-toolbox localize process; the server localizes every request from its pixels, so the replays
// also share its CPU.
//
//   Regress_realTime_jobs4   the peer: every replay at its recording's own pace (--real-time), 4 at once
//   Regress_jobs1            as fast as the answers come, one at a time
//   Regress_jobs4            as fast as the answers come, 4 at once
//   Regress_jobs8_qps20      8 at once, as fast as the answers come, against the same world with the
//                            group at 20 requests a second (the sample world's): the replays share it
//
// Counters: recordings, passed (1 when every gate held), refusedForPace (answers the service refused
// for the client's pace). After the runs the ratios are printed: the speed-up against the real-time
// replay at the same job count, the speed-up against the job count, and the refusals at 8 jobs (the
// sample world's group refused a third of the answers of 8 real-time replays before they shared its
// rate).
#include "net/LocalCloudServer.h"

#include "regress/ChildProcess.h"
#include "regress/RegressionRunner.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace Cloud = Tessel::Vela::LocalCloud;
namespace Regress = Tessel::Vela::Regress;

struct Served {
    std::unique_ptr<Cloud::LocalCloudServer> server;
    std::filesystem::path network;

    Served(const std::filesystem::path& world, const std::filesystem::path& state) {
        Cloud::ServerOptions options;
        options.WorldFolder = world;
        options.StateDir = state;
        server = std::make_unique<Cloud::LocalCloudServer>(options);
        server->Start();
        network = state.string() + "-network.json";
        std::ofstream(network) << "{\"caFile\": \"" << server->CaFile().string()
                               << "\", \"connectTo\": [\"::127.0.0.1:" << server->Port() << "\"]}\n";
    }
};

struct Setup {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> recordings;
    std::unique_ptr<Served> reference;  // the reference set's world
    std::unique_ptr<Served> limited;    // the same with the group at 20 requests a second

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("vela-bench-regress-" + std::to_string(::getpid()));
        const Regress::ProcessResult made =
            Regress::RunProcess({"/usr/bin/env", std::string("VELA_TOOLBOX=") + VELA_TOOLBOX_EXE, "bash",
                                 std::string(VELA_SOURCE_DIR) + "/scripts/make-reference-set.sh", folder.string()},
                                "");
        if (made.exitStatus != 0) throw std::runtime_error("make-reference-set.sh failed: " + made.err);
        const std::filesystem::path set = folder / "twenty";
        std::filesystem::create_directories(set);
        for (const auto& entry : std::filesystem::directory_iterator(folder / "recordings")) {
            for (const char* copy : {"a-", "b-", "c-", "d-"}) {
                std::filesystem::copy_file(entry.path(), set / (copy + entry.path().filename().string()));
            }
        }
        recordings = Regress::ExpandRecordings({set.string()});

        const std::filesystem::path world20 = folder / "world-20";
        std::filesystem::copy(folder / "world", world20, std::filesystem::copy_options::recursive);
        std::ifstream in(world20 / "groups.json");
        std::stringstream groups;
        groups << in.rdbuf();
        in.close();
        std::string limitedGroups = groups.str();
        const std::size_t campus = limitedGroups.find("\"grp-campus-01\"");
        const std::size_t qps = limitedGroups.find("\"qps\": ", campus);
        if (campus == std::string::npos || qps == std::string::npos) {
            throw std::runtime_error("the campus group's rate was not found");
        }
        const std::size_t digits = qps + 7;
        limitedGroups.replace(digits, limitedGroups.find_first_not_of("0123456789", digits) - digits, "20");
        std::ofstream(world20 / "groups.json") << limitedGroups;

        reference = std::make_unique<Served>(folder / "world", folder / "cloud");
        limited = std::make_unique<Served>(world20, folder / "cloud-20");
    }
    ~Setup() {
        reference.reset();
        limited.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

struct Outcome {
    bool passed = true;
    std::size_t refused = 0;
    std::size_t answers = 0;
};
std::map<std::string, Outcome> outcomes;

void Regression(benchmark::State& state, const char* name, int jobs, bool realTime, bool limited) {
    Setup& setup = Shared();
    Regress::RunSettings settings;
    settings.toolbox = VELA_TOOLBOX_EXE;
    settings.user = "demo";
    settings.appId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
    settings.network = (limited ? setup.limited : setup.reference)->network.string();
    settings.password = "vela-demo";  // the sample world's demo account
    settings.jobs = jobs;
    settings.realTime = realTime;
    Outcome outcome;
    for (auto _ : state) {
        const Regress::Report report = Regress::RunRegression(setup.recordings, settings);
        outcome.passed = outcome.passed && report.passed;
        for (const Regress::RecordingResult& recording : report.recordings) {
            outcome.refused += recording.refusedForPace;
            outcome.answers += recording.answers.size();
        }
    }
    state.counters["recordings"] = static_cast<double>(setup.recordings.size());
    state.counters["passed"] = outcome.passed ? 1 : 0;
    state.counters["refusedForPace"] = static_cast<double>(outcome.refused);
    outcomes[name] = outcome;
}

}  // namespace

int main(int argc, char** argv) {
    struct Case {
        const char* name;
        int jobs;
        bool realTime;
        bool limited;
    };
    for (const Case& c : {Case{"Regress_realTime_jobs4", 4, true, false}, Case{"Regress_jobs1", 1, false, false},
                          Case{"Regress_jobs4", 4, false, false}, Case{"Regress_jobs8_qps20", 8, false, true}}) {
        benchmark::RegisterBenchmark(c.name, Regression, c.name, c.jobs, c.realTime, c.limited)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        const auto seconds = [&](const char* name) { return reporter.Seconds(name); };
        const auto peer = seconds("Regress_realTime_jobs4");
        const auto one = seconds("Regress_jobs1");
        const auto four = seconds("Regress_jobs4");
        std::printf("20 recordings, %u processors:\n", std::thread::hardware_concurrency());
        if (peer && four) {
            std::printf(
                "  --jobs 4 as fast as the answers come / at the recordings' own pace (the peer): %.3f "
                "(%.2f s / %.2f s; speed-up %.1fx, goal >= 5x; verdicts %s)\n",
                *four / *peer, *four, *peer, *peer / *four,
                outcomes["Regress_jobs4"].passed == outcomes["Regress_realTime_jobs4"].passed ? "the same" : "DIFFER");
        }
        if (one && four) {
            std::printf(
                "  --jobs 4 / --jobs 1, both as fast as the answers come: %.3f (%.2f s / %.2f s; speed-up "
                "%.1fx for 4x the jobs)\n",
                *four / *one, *four, *one, *one / *four);
        }
        for (const char* name : {"Regress_jobs8_qps20"}) {
            const auto found = outcomes.find(name);
            const auto time = seconds(name);
            if (found == outcomes.end() || !time) continue;
            std::printf("  %s: %zu of %zu answers refused for the client's pace (%.2f s)\n", name,
                        found->second.refused, found->second.answers, *time);
        }
    });
}
