// The history of regression runs: each run of `regress --history` appended as it ended (time,
// service, client version, every recording with its figures, every gate and the verdict), read back
// for `regress history`, `regress compare` and the trend in report.html. It lives in a SQLite file or
// on a PostgreSQL server (regress/HistoryLocation.h); both hold the same tables (docs/regression-history.md)
// and give the same answers. Opening creates the tables when there are none and brings an older
// schema up to date; a history of a newer schema than this toolbox knows is refused, never changed.
// Throws std::runtime_error (naming the store, passwords masked) when the store fails.
// One thread at a time per RunHistory; several processes may write one store at once.
#pragma once

#include "regress/RegressionReport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Regress {

namespace detail {
class SqlConnection;
}

inline constexpr int HistorySchemaVersion = 1;

// A recording of a stored run, with the figures its report gave it.
struct HistoryRecording {
    std::string name;
    std::string expectedOutcome;  // "Found" or "NotFound"
    int exitStatus = 0;
    std::string error;
    std::int64_t answers = 0;
    std::int64_t examined = 0;
    std::int64_t found = 0;
    double foundRatio = 0;
    bool groundTruth = false;
    std::optional<double> medianPositionCm;
    std::optional<double> p90PositionCm;
    std::optional<double> maxPositionCm;
    std::optional<double> medianRotationDegrees;
    std::optional<double> medianResponseMs;
    bool passed = true;
};

// A stored run. The run's figures are over all its recordings' answers: Found among examined (of the
// recordings expected to find), the median and 90th percentile of every Found answer's position
// error, the median of every examined answer's response time.
struct HistoryRun {
    std::int64_t run = 0;  // numbered by the store, increasing
    std::string time;      // when the run started, UTC, ISO 8601
    std::string appId;
    std::string serviceName;
    std::string clientVersion;
    std::string shard;
    std::string clientFault;
    std::string setKey;  // the same for runs of the same recordings (RecordingSetKey)
    bool passed = true;
    std::int64_t recordingCount = 0;
    std::int64_t examined = 0;  // of the recordings expected to find
    std::int64_t found = 0;
    double foundRatio = 0;
    std::optional<double> medianPositionCm;
    std::optional<double> p90PositionCm;
    std::optional<double> medianRotationDegrees;
    std::optional<double> medianResponseMs;
    Gates gates;
    std::vector<HistoryRecording> recordings;  // filled by Run(), empty in the lists
    std::vector<GateFailure> failures;         // every failed gate, in recording order
};

// The key of a set of recordings: their names, sorted (a hash of them, in hex).
std::string RecordingSetKey(const Report& report);
// The run's figures as a history keeps them (run number 0 until appended).
HistoryRun HistoryRunOf(const Report& report);

class RunHistory {
public:
    enum class Access {
        Append,  // a missing SQLite file is made, a store without the tables gets them
        Read,    // the history must be there already: a typo makes no file
    };
    // `location`: a postgresql:// URL or a SQLite file.
    explicit RunHistory(const std::string& location, Access access = Access::Append);
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    // Appends the run in one transaction and returns its number.
    std::int64_t Append(const Report& report);
    // Every run (with its failures, without its recordings), oldest first; only those of `appId`
    // when it is not empty.
    std::vector<HistoryRun> Runs(const std::string& appId = {});
    // The runs of one service and set, oldest first, with their failures.
    std::vector<HistoryRun> RunsOfSet(const std::string& appId, const std::string& setKey);
    // One run with its recordings and failures; nothing when there is no such run.
    std::optional<HistoryRun> Run(std::int64_t run);
    // The store, for messages (a URL's password masked).
    const std::string& Where() const;

private:
    std::vector<HistoryRun> ReadRuns(const std::string& where, const std::vector<std::string>& values);

    std::unique_ptr<detail::SqlConnection> store;
};

}  // namespace Tessel::Vela::Regress
