// regress RECORDINGS... --user NAME --app-id ID [--network FILE] [--baseline FILE] [--report DIR]
//         [--history FILE|URL] [--jobs N] [--shard I/N | --shard-from-env [--shards N]]
//         [--min-request-gap S] [--real-time] [gate thresholds] [--world DIR]
//         [--simulate-client-fault image-turned]
//   Replays many recordings (files, or folders of *.tfs) against one localization service, each by
//   its own `localize` run with its own sign-in session, N at a time (regress/RegressionRunner.h), and
//   applies the gates (regress/RegressionGates.h): thresholds that a recording's own expectation file
//   may override, and a baseline report from an earlier run. The password is the first line of
//   standard input; it reaches each replay on its standard input, never on a command line. The
//   replays run as fast as the service answers (--real-time: at the recordings' own pace) and share
//   the service group's requests a second between them.
//   Standard output: the table of recordings and the failed gates; standard error: a progress bar.
//   --report DIR writes report.json (docs/regression-report.md) and report.html.
//   --history appends the run to a history (regress/RunHistory.h); report.html then shows the trend
//   of the service's runs on the same set.
//   --shard-from-env takes the shard from a Kubernetes Indexed Job or a Slurm array (docs/fleet.md).
// regress merge REPORTS... [--report DIR] [--history FILE|URL]
//   Joins the reports of shards into one, prints its table and writes it like a run does.
// Exit status: 0 when every gate holds, 1 when one fails (each named on standard error) or the run
// cannot be made, 2 on usage errors.
#include "app/CloudSession.h"
#include "app/Commands.h"
#include "base/TerminalText.h"

#include "base/Version.h"
#include "regress/HistoryTrend.h"
#include "regress/RegressionRunner.h"
#include "regress/ReportFolder.h"
#include "regress/ReportJson.h"
#include "regress/ResultTable.h"
#include "regress/RunHistory.h"
#include "regress/ShardEnvironment.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Regress = Tessel::Vela::Regress;

struct RegressOptions {
    const std::optional<std::string>* toolboxNetwork = nullptr;  // the toolbox's --network file, owned by main
    std::vector<std::string> recordings;
    std::string user;
    std::string appId;
    std::string network;
    std::string baseline;
    std::string report;
    std::string history;
    int jobs = 1;
    std::string shard;
    bool shardFromEnv = false;
    std::optional<int> shards;
    double interval = 0.25;
    double minRequestGap = 0;
    bool realTime = false;
    std::string clientFault;
    std::string world;
    Regress::Gates gates;
};

struct MergeOptions {
    std::vector<std::string> reports;
    std::string report;
    std::string history;
};

// Appends the run to the history and gives the trend section of its report.html. A history that
// fails leaves the report without a trend; its message is returned in `failure`.
std::string KeepInHistory(const std::string& location, const Regress::Report& report, std::string& failure) {
    if (location.empty()) return {};
    try {
        Regress::RunHistory history(location);
        const std::int64_t run = history.Append(report);
        std::cerr << "regress: run " << run << " kept in history " << history.Where() << "\n";
        return Regress::TrendSection(
            Regress::TrendOf(history.RunsOfSet(report.appId, Regress::RecordingSetKey(report))));
    } catch (const std::runtime_error& error) {
        failure = std::string("regress: ") + error.what();
        return {};
    }
}

// Prints the table, keeps the run in the history, writes the folder, and fails naming every gate
// that does not hold.
void Finish(const Regress::Report& report, const std::string& folder, const std::string& history) {
    std::cout << Engine::ForTerminal(Regress::FormatTable(report)) << std::flush;
    std::string historyFailure;
    const std::string trend = KeepInHistory(history, report, historyFailure);
    if (!folder.empty()) {
        Regress::WriteReportFolder(folder, report, trend);
        std::cerr << "regress: report in " << (std::filesystem::path(folder) / "report.html").string() << "\n";
    }
    if (!historyFailure.empty() && report.passed) throw CommandFailure(historyFailure);
    if (report.passed) return;
    std::string message = historyFailure;
    for (const Regress::GateFailure& failure : report.failures) {
        if (!message.empty()) message += "\n";
        message += "regress: gate " + failure.gate + " failed for " + failure.recording + ": " + failure.message;
    }
    throw CommandFailure(message);
}

void RunRegress(const RegressOptions& options) {
    if (options.recordings.empty()) throw CommandUsageError("regress: name at least one recording or folder");
    if (options.user.empty() || options.appId.empty())
        throw CommandUsageError("regress: --user and --app-id are required");
    Regress::RunSettings settings;
    if (options.shardFromEnv) {
        try {
            settings.shard = Regress::ShardFromEnvironment(Regress::ProcessEnvironment, options.shards);
        } catch (const std::invalid_argument& error) {
            throw CommandUsageError(error.what());
        }
        settings.sharded = true;
    } else if (options.shards) {
        throw CommandUsageError("--shards: goes with --shard-from-env (or give the shard as --shard I/N)");
    }
    if (!options.shard.empty()) {
        const std::optional<Regress::Shard> shard = Regress::Shard::Parse(options.shard);
        if (!shard) throw CommandUsageError("--shard " + options.shard + ": must be I/N with 1 <= I <= N");
        settings.shard = *shard;
        settings.sharded = true;
    }
    std::vector<std::filesystem::path> recordings;
    try {
        recordings = Regress::ExpandRecordings(options.recordings);
    } catch (const std::runtime_error& error) {
        throw CommandUsageError(std::string("regress: ") + error.what());
    }
    if (recordings.empty()) throw CommandUsageError("regress: no recording (*.tfs) in what was named");
    if (settings.sharded) recordings = Regress::SelectShard(recordings, settings.shard);
    if (!options.baseline.empty()) {
        settings.baseline = Regress::ReadReport(options.baseline);
        settings.baselinePath = options.baseline;
    }
    settings.toolbox = std::filesystem::read_symlink("/proc/self/exe");
    settings.user = options.user;
    settings.appId = options.appId;
    settings.clientVersion = Tessel::Vela::Build::VersionText;  // the replays are this same executable
    // Each replay is a child process: it gets the settings file, this job's own or else the toolbox's.
    const std::string network =
        !options.network.empty() ? options.network : options.toolboxNetwork->value_or(std::string());
    settings.network = network.empty() ? std::string() : std::filesystem::absolute(network).string();
    settings.password = ReadPasswordLine();
    // Once here, so that a wrong password fails the run with one message before any replay starts.
    const CloudSession session =
        SignIn(options.user, settings.password, UseNetwork(settings.network, Service::NetworkSettings::Defaults()));
    // Each replay would look the service up the same way; its name goes into the report and the history.
    settings.serviceName = FindLocalizationService(session, options.appId).Name;
    settings.jobs = options.jobs;
    settings.interval = options.interval;
    settings.minRequestGap = options.minRequestGap;
    settings.realTime = options.realTime;
    settings.clientFault = options.clientFault;
    settings.gates = options.gates;
    settings.world = options.world;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    settings.progress = [terminal](std::size_t done, std::size_t total, const Regress::RecordingResult& last) {
        std::cerr << (terminal ? "\r" : "") << Regress::ProgressBar(done, total, last)
                  << (terminal && done < total ? "" : "\n") << std::flush;
    };
    std::cerr << "regress: " << recordings.size() << " recordings, " << options.jobs << " at a time"
              << (settings.sharded ? ", shard " + settings.shard.Text() : std::string()) << "\n";
    Finish(Regress::RunRegression(recordings, settings), options.report, options.history);
}

void RunMerge(const MergeOptions& options) {
    std::vector<Regress::Report> reports;
    for (const std::string& path : options.reports) reports.push_back(Regress::ReadReport(path));
    Finish(Regress::MergeReports(reports), options.report, options.history);
}

}  // namespace

void AddRegressCommands(CLI::App& root, const std::optional<std::string>& toolboxNetwork) {
    auto options = std::make_shared<RegressOptions>();
    options->toolboxNetwork = &toolboxNetwork;
    CLI::App* regress = root.add_subcommand(
        "regress",
        "Replay many recordings against a localization service and gate on the results (password on "
        "standard input)");
    regress->add_option("RECORDINGS", options->recordings, "Recordings (.tfs) or folders of them");
    regress->add_option("--user", options->user, "User name");
    regress->add_option("--app-id", options->appId, "App id of the localization service");
    regress->add_option("--network", options->network, "Network settings file (JSON)")->check(CLI::ExistingFile);
    regress->add_option("--baseline", options->baseline, "report.json of an earlier run to compare with")
        ->check(CLI::ExistingFile);
    regress->add_option("--report", options->report, "Folder to write report.json and report.html into");
    regress->add_option("--jobs", options->jobs, "Replays at a time")->capture_default_str()->check(CLI::Range(1, 64));
    regress->add_option("--history", options->history,
                        "Keep the run in this history: a SQLite file (made when missing) or a postgresql:// URL");
    CLI::Option* shard =
        regress->add_option("--shard", options->shard, "Take the I-th of N slices of the sorted set (I/N)");
    regress
        ->add_flag("--shard-from-env", options->shardFromEnv,
                   "Take the shard from a Kubernetes Indexed Job (JOB_COMPLETION_INDEX) or a Slurm array "
                   "(SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_COUNT)")
        ->excludes(shard);
    regress->add_option("--shards", options->shards, "With --shard-from-env: how many shards (a Job's completions)")
        ->check(CLI::Range(1, 100000));
    regress->add_option("--interval", options->interval, "Least seconds between two requests of a replay")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    regress
        ->add_option("--min-request-gap", options->minRequestGap,
                     "Least seconds between two requests of the account's API key, all replays together (for a "
                     "service that asks for it)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    regress->add_flag("--real-time", options->realTime,
                      "Play each recording at its own pace instead of as fast as the answers come");
    regress
        ->add_option("--min-found-ratio", options->gates.minFoundRatio, "Gate: least Found share of examined answers")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 1.0));
    regress->add_option("--max-median-position-cm", options->gates.maxMedianPositionCm, "Gate: median position error")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    regress
        ->add_option("--max-p90-position-cm", options->gates.maxP90PositionCm, "Gate: 90th percentile position error")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    regress
        ->add_option("--max-median-rotation-deg", options->gates.maxMedianRotationDegrees,
                     "Gate: median rotation error in degrees")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    regress
        ->add_option("--max-median-latency", options->gates.maxMedianLatencySeconds,
                     "Gate: median response time in seconds (or --max-median-latency-ms)")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    regress
        ->add_option_function<double>(
            "--max-median-latency-ms", [options](double ms) { options->gates.maxMedianLatencySeconds = ms / 1000.0; },
            "Gate: median response time in milliseconds")
        ->check(CLI::PositiveNumber);
    regress
        ->add_option("--world", options->world,
                     "The vela-localcloud world the recordings were made in: the walk pictures show its blocks' tags")
        ->check(CLI::ExistingDirectory);
    regress
        ->add_option("--simulate-client-fault", options->clientFault,
                     "Test setting handed to every replay (localize --simulate-client-fault)")
        ->check(CLI::IsMember({"image-turned"}));

    auto merge = std::make_shared<MergeOptions>();
    CLI::App* mergeCommand = regress->add_subcommand("merge", "Join the report.json files of shards into one report");
    mergeCommand->add_option("REPORTS", merge->reports, "report.json files")->required()->check(CLI::ExistingFile);
    mergeCommand->add_option("--report", merge->report, "Folder to write the joined report.json and report.html into");
    mergeCommand->add_option("--history", merge->history, "Keep the joined run in this history (a file or a URL)");
    mergeCommand->callback([merge] { RunMerge(*merge); });
    AddRegressHistoryCommands(*regress);

    regress->footer(
        "Exit status: 0 when every gate holds; 1 when one fails (each named on standard error), the run "
        "cannot be made (a replay that exits 1 fails its recording's \"replay\" gate) or the --history "
        "cannot take it; 2 for a usage error.");
    regress->callback([options, regress] {
        if (!regress->get_subcommands().empty()) return;  // merge, history, compare
        RunRegress(*options);
    });
}

}  // namespace Tessel::Vela::Toolbox::App
