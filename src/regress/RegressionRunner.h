// A regression run: replays many recordings, each by its own `vela-toolbox localize` process (its own
// engine and sign-in session), N at a time, and gathers their answers into a report with the gates
// applied. A fleet of machines shares a large set by shards: the I-th of N takes every N-th recording
// of the sorted set from the I-th on, and `regress merge` joins their reports.
// The replays run as fast as the service answers; the j-th of the N replays running at once gets the
// j-th share of the service group's rate (localize --rate-share j/N), so that together they stay under
// it. RunRegression blocks; progress is reported from the worker threads, one call at a time.
#pragma once

#include "regress/ChildProcess.h"
#include "regress/RegressionReport.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::Regress {

struct Shard {
    int index = 1;  // 1 .. count
    int count = 1;
    // "I/N" with 1 <= I <= N; nothing for anything else.
    static std::optional<Shard> Parse(std::string_view text);
    std::string Text() const { return std::to_string(index) + "/" + std::to_string(count); }
};

// The recordings named: files as they are, folders by their *.tfs files; sorted, each once. Throws
// std::runtime_error for a name that is neither.
std::vector<std::filesystem::path> ExpandRecordings(const std::vector<std::string>& inputs);
std::vector<std::filesystem::path> SelectShard(const std::vector<std::filesystem::path>& sorted, const Shard& shard);

struct RunSettings {
    std::filesystem::path toolbox;  // the vela-toolbox executable
    std::string user;
    std::string appId;
    std::string serviceName;    // recorded in the report, "" when not known
    std::string clientVersion;  // the toolbox's version, recorded in the report
    std::string network;        // network settings file, "" for none
    std::string password;       // handed to each replay on its standard input, never as an argument
    int jobs = 1;
    double interval = 0.25;
    std::string clientFault;  // localize --simulate-client-fault, "" for none
    // The vela-localcloud world the recordings were made in: the walk pictures show the tags of its
    // blocks (world/tags/<blockId>.json). Empty: the pictures have no tags.
    std::filesystem::path world;
    bool realTime = false;    // localize --real-time: each replay at its recording's own pace
    // localize --min-request-gap: wall seconds between two requests of the account's API key, which all
    // replays share; 0 for a service without such a minimum (the reference set's world).
    double minRequestGap = 0;
    Gates gates;
    std::optional<Report> baseline;
    std::string baselinePath;
    Shard shard;
    bool sharded = false;
    // After each recording: how many are done, of how many, and the one just finished.
    std::function<void(std::size_t done, std::size_t total, const RecordingResult&)> progress;
};

Report RunRegression(const std::vector<std::filesystem::path>& recordings, const RunSettings& settings);

// The result of one replay from what `localize` printed (its answer and summary lines).
RecordingResult ReadReplay(const std::filesystem::path& recording, const ProcessResult& replay);

}  // namespace Tessel::Vela::Regress
