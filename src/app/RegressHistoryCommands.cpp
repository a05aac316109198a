// regress history FILE|URL [--app-id ID] [--last N]
//   Prints the runs of a history (regress --history), oldest first, one JSON object per line
//   (docs/regression-history.md).
// regress compare FILE|URL RUN_A RUN_B [--max-found-ratio-drop R] [--max-median-position-growth-cm C]
//                 [--max-p90-position-growth-cm C] [--max-median-response-growth-ms M]
//   Prints the changes from run A to run B, recording by recording. Exit status: 0 when no figure
//   got worse beyond its threshold, 1 when one did (each named on standard output) or the history
//   cannot be read, 2 for a run that is not in the history and other usage errors.
#include "app/Commands.h"

#include "regress/HistoryJson.h"
#include "regress/RunComparison.h"
#include "regress/RunHistory.h"

#include <iostream>
#include <memory>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Regress = Tessel::Vela::Regress;

struct HistoryOptions {
    std::string history;
    std::string appId;
    std::size_t last = 0;  // 0: every run
};

struct CompareOptions {
    std::string history;
    std::int64_t before = 0;
    std::int64_t after = 0;
    Regress::CompareThresholds thresholds;
};

void PrintHistory(const HistoryOptions& options) {
    Regress::RunHistory history(options.history, Regress::RunHistory::Access::Read);
    const std::vector<Regress::HistoryRun> runs = history.Runs(options.appId);
    const std::size_t first = options.last > 0 && runs.size() > options.last ? runs.size() - options.last : 0;
    for (std::size_t i = first; i < runs.size(); ++i) std::cout << Regress::HistoryRunToJson(runs[i]) << "\n";
    std::cout << std::flush;
}

void CompareRuns(const CompareOptions& options) {
    Regress::RunHistory history(options.history, Regress::RunHistory::Access::Read);
    const auto read = [&](std::int64_t number) {
        std::optional<Regress::HistoryRun> run = history.Run(number);
        if (!run) {
            throw CommandUsageError("regress compare: history " + history.Where() + " has no run " +
                                    std::to_string(number) + " (regress history lists its runs)");
        }
        return *std::move(run);
    };
    const Regress::Comparison comparison =
        Regress::CompareRuns(read(options.before), read(options.after), options.thresholds);
    std::cout << Regress::FormatComparison(comparison) << std::flush;
    if (comparison.worse) {
        throw CommandFailure("regress compare: run " + std::to_string(options.after) + " is worse than run " +
                             std::to_string(options.before));
    }
}

}  // namespace

void AddRegressHistoryCommands(CLI::App& regress) {
    auto history = std::make_shared<HistoryOptions>();
    CLI::App* list = regress.add_subcommand("history", "Print the runs of a history, oldest first, as JSON lines");
    list->add_option("HISTORY", history->history, "History: a SQLite file or a postgresql:// URL")->required();
    list->add_option("--app-id", history->appId, "Only the runs of this service");
    list->add_option("--last", history->last, "Only the last N runs")->check(CLI::PositiveNumber);
    list->callback([history] { PrintHistory(*history); });

    auto compare = std::make_shared<CompareOptions>();
    CLI::App* command =
        regress.add_subcommand("compare", "Compare two runs of a history; exit 1 when a figure got worse");
    command->add_option("HISTORY", compare->history, "History: a SQLite file or a postgresql:// URL")->required();
    command->add_option("RUN_A", compare->before, "The earlier run's number")->required();
    command->add_option("RUN_B", compare->after, "The later run's number")->required();
    command
        ->add_option("--max-found-ratio-drop", compare->thresholds.foundRatioDrop,
                     "Worse when a found ratio drops by more than this")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));
    command
        ->add_option("--max-median-position-growth-cm", compare->thresholds.medianPositionGrowthCm,
                     "Worse when a median position error grows by more than this (cm)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    command
        ->add_option("--max-p90-position-growth-cm", compare->thresholds.p90PositionGrowthCm,
                     "Worse when a 90th percentile position error grows by more than this (cm)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    command
        ->add_option("--max-median-response-growth-ms", compare->thresholds.medianResponseGrowthMs,
                     "Worse when a median response time grows by more than this (ms)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    command->footer(
        "Exit status: 0 when no figure got worse beyond its threshold; 1 when one did (each named in a "
        "\"worse:\" line) or the history cannot be read; 2 for a run not in the history or a usage error.");
    command->callback([compare] { CompareRuns(*compare); });
}

}  // namespace Tessel::Vela::Toolbox::App
