// Benchmark programs measure the toolbox beside a named peer in the same run and print the ratio. This
// reporter keeps the usual console output and the real time per iteration of every run, so that a
// program can print its ratio lines once all runs are over.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                perIteration[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
                cpuPerIteration[run.run_name.function_name] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds of real time per iteration of the benchmark function `name`; none when it did not run.
    std::optional<double> Seconds(const std::string& name) const {
        const auto found = perIteration.find(name);
        if (found == perIteration.end()) return std::nullopt;
        return found->second;
    }

    // Seconds of CPU time of the benchmark's thread per iteration: for single-threaded work on a
    // loaded machine, this leaves out the time the thread waited for a core.
    std::optional<double> CpuSeconds(const std::string& name) const {
        const auto found = cpuPerIteration.find(name);
        if (found == cpuPerIteration.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, double> perIteration;
    std::map<std::string, double> cpuPerIteration;
};

// Runs the benchmarks selected on the command line, then `printRatios` with what they measured.
inline int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& printRatios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace Tessel::Bench
