// `regress` on the reference set (scripts/make-reference-set.sh: five two-second recordings) against
// vela-localcloud in this process, with one replay at a time beside four at a time. Each replay is a
// vela-toolbox localize process playing its recording in real time, so one at a time takes about the
// sum of the recordings' lengths; the ratio shows what running them side by side gains on this
// machine (the server localizes every request from its pixels, so the replays also share its CPU).
//
//   Regress_jobs1, Regress_jobs4   RunRegression over the set, one iteration each
//
// Counters: recordings, passed (1 when every gate held). After the run the ratio is printed.
#include "net/LocalCloudServer.h"

#include "regress/ChildProcess.h"
#include "regress/RegressionRunner.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace Cloud = Tessel::Vela::LocalCloud;
namespace Regress = Tessel::Vela::Regress;

struct Setup {
    std::filesystem::path folder;
    std::unique_ptr<Cloud::LocalCloudServer> server;
    std::filesystem::path network;
    std::vector<std::filesystem::path> recordings;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("vela-bench-regress-" + std::to_string(::getpid()));
        const Regress::ProcessResult made =
            Regress::RunProcess({"/usr/bin/env", std::string("VELA_TOOLBOX=") + VELA_TOOLBOX_EXE, "bash",
                                 std::string(VELA_SOURCE_DIR) + "/scripts/make-reference-set.sh", folder.string()},
                                "");
        if (made.exitStatus != 0) throw std::runtime_error("make-reference-set.sh failed: " + made.err);
        Cloud::ServerOptions options;
        options.WorldFolder = folder / "world";
        options.StateDir = folder / "cloud";
        server = std::make_unique<Cloud::LocalCloudServer>(options);
        server->Start();
        network = folder / "network.json";
        std::ofstream(network) << "{\"caFile\": \"" << server->CaFile().string()
                               << "\", \"connectTo\": [\"::127.0.0.1:" << server->Port() << "\"]}\n";
        recordings = Regress::ExpandRecordings({(folder / "recordings").string()});
    }
    ~Setup() {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void Regression(benchmark::State& state, int jobs) {
    Setup& setup = Shared();
    Regress::RunSettings settings;
    settings.toolbox = VELA_TOOLBOX_EXE;
    settings.user = "demo";
    settings.appId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
    settings.network = setup.network.string();
    settings.password = "vela-demo";  // the sample world's demo account
    settings.jobs = jobs;
    bool passed = true;
    for (auto _ : state) passed = Regress::RunRegression(setup.recordings, settings).passed && passed;
    state.counters["recordings"] = static_cast<double>(setup.recordings.size());
    state.counters["passed"] = passed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (const int jobs : {1, 4}) {
        benchmark::RegisterBenchmark(("Regress_jobs" + std::to_string(jobs)).c_str(), Regression, jobs)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        const auto one = reporter.Seconds("Regress_jobs1");
        const auto four = reporter.Seconds("Regress_jobs4");
        if (!one || !four) return;
        std::printf(
            "regress on the reference set, --jobs 4 / --jobs 1 wall time: %.2f (%.2f s / %.2f s; %u processors)\n",
            *four / *one, *four, *one, std::thread::hardware_concurrency());
    });
}
