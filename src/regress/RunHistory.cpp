#include "regress/RunHistory.h"

#include "localize/Quantile.h"
#include "regress/HistoryLocation.h"
#include "regress/detail/HistorySchema.h"
#include "regress/detail/PostgresConnection.h"
#include "regress/detail/SqliteConnection.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace Tessel::Vela::Regress {

namespace {

using detail::SqlRow;
using detail::SqlValue;

std::optional<double> Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return Validation::QuantileOfSorted(values, fraction);
}

SqlValue Maybe(const std::optional<double>& value) { return value ? SqlValue(*value) : SqlValue(std::monostate{}); }
SqlValue Count(std::size_t value) { return static_cast<std::int64_t>(value); }

std::unique_ptr<detail::SqlConnection> Open(const std::string& location, RunHistory::Access access) {
    if (IsPostgresUrl(location)) return std::make_unique<detail::PostgresConnection>(location);
    return std::make_unique<detail::SqliteConnection>(location, access == RunHistory::Access::Append);
}

constexpr const char* RunColumns =
    "id, created, app_id, service_name, client_version, shard, client_fault, set_key, passed, recording_count, "
    "examined, found, found_ratio, median_position_cm, p90_position_cm, median_rotation_deg, median_response_ms, "
    "min_found_ratio, max_median_position_cm, max_p90_position_cm, max_median_rotation_deg, max_median_latency_s, "
    "baseline_found_ratio_drop, baseline_position_growth";

HistoryRun RunFromRow(const SqlRow& row) {
    HistoryRun run;
    run.run = row.Integer(0);
    run.time = row.Text(1);
    run.appId = row.Text(2);
    run.serviceName = row.Text(3);
    run.clientVersion = row.Text(4);
    run.shard = row.Text(5);
    run.clientFault = row.Text(6);
    run.setKey = row.Text(7);
    run.passed = row.Integer(8) != 0;
    run.recordingCount = row.Integer(9);
    run.examined = row.Integer(10);
    run.found = row.Integer(11);
    run.foundRatio = row.Number(12);
    run.medianPositionCm = row.MaybeNumber(13);
    run.p90PositionCm = row.MaybeNumber(14);
    run.medianRotationDegrees = row.MaybeNumber(15);
    run.medianResponseMs = row.MaybeNumber(16);
    run.gates = {row.Number(17), row.Number(18), row.Number(19), row.Number(20),
                 row.Number(21), row.Number(22), row.Number(23)};
    return run;
}

}  // namespace

std::string RecordingSetKey(const Report& report) {
    std::vector<std::string> names;
    for (const RecordingResult& recording : report.recordings) names.push_back(recording.name);
    std::sort(names.begin(), names.end());
    // FNV-1a over the names and their ends: a key to group runs by, not a secret.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& name : names) {
        for (const char c : name + '\n') {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(names.size()) + "-" + text;
}

HistoryRun HistoryRunOf(const Report& report) {
    HistoryRun run;
    run.time = report.created;
    run.appId = report.appId;
    run.serviceName = report.serviceName;
    run.clientVersion = report.clientVersion;
    run.shard = report.shard;
    run.clientFault = report.clientFault;
    run.setKey = RecordingSetKey(report);
    run.passed = report.passed;
    run.recordingCount = static_cast<std::int64_t>(report.recordings.size());
    run.gates = report.gates;
    run.failures = report.failures;
    std::vector<double> positions, rotations, responses;
    for (const RecordingResult& recording : report.recordings) {
        // A recording expected to find nothing would only drag the ratio down when it does its job.
        if (recording.expectation.found) {
            run.examined += static_cast<std::int64_t>(recording.examined);
            run.found += static_cast<std::int64_t>(recording.found);
        }
        std::vector<double> ownResponses;
        for (const AnswerPoint& point : recording.answers) {
            if (point.positionCm) positions.push_back(*point.positionCm);
            if (point.rotationDegrees) rotations.push_back(*point.rotationDegrees);
            if (IsExamined(point.status) && point.responseSeconds) responses.push_back(*point.responseSeconds * 1000);
        }
        HistoryRecording stored;
        stored.name = recording.name;
        stored.expectedOutcome = recording.expectation.found ? "Found" : "NotFound";
        stored.exitStatus = recording.exitStatus;
        stored.error = recording.error;
        stored.answers = static_cast<std::int64_t>(recording.answers.size());
        stored.examined = static_cast<std::int64_t>(recording.examined);
        stored.found = static_cast<std::int64_t>(recording.found);
        stored.foundRatio = recording.foundRatio;
        stored.groundTruth = recording.groundTruth;
        stored.medianPositionCm = recording.positionCm.median;
        stored.p90PositionCm = recording.positionCm.p90;
        stored.maxPositionCm = recording.positionCm.max;
        stored.medianRotationDegrees = recording.rotationDegrees.median;
        if (recording.medianLatencySeconds) stored.medianResponseMs = *recording.medianLatencySeconds * 1000;
        stored.passed = recording.failures.empty();
        run.recordings.push_back(std::move(stored));
    }
    run.foundRatio = run.examined == 0 ? 0.0 : static_cast<double>(run.found) / static_cast<double>(run.examined);
    run.medianPositionCm = Percentile(positions, 0.5);
    run.p90PositionCm = Percentile(positions, 0.9);
    run.medianRotationDegrees = Percentile(rotations, 0.5);
    run.medianResponseMs = Percentile(responses, 0.5);
    return run;
}

RunHistory::RunHistory(const std::string& location, Access access) : store(Open(location, access)) {
    if (access == Access::Read && !store->HasTable("regress_schema")) {
        throw detail::SqlError("history " + store->Where() +
                               ": no regression history there (regress --history keeps one)");
    }
    detail::EnsureHistorySchema(*store);
}

RunHistory::~RunHistory() = default;

const std::string& RunHistory::Where() const { return store->Where(); }

std::int64_t RunHistory::Append(const Report& report) {
    const HistoryRun run = HistoryRunOf(report);
    detail::WriteTransaction transaction(*store);
    const std::vector<SqlRow> inserted = store->Query(
        "INSERT INTO regress_runs (created, app_id, service_name, client_version, shard, client_fault, set_key, "
        "passed, recording_count, examined, found, found_ratio, median_position_cm, p90_position_cm, "
        "median_rotation_deg, median_response_ms, min_found_ratio, max_median_position_cm, max_p90_position_cm, "
        "max_median_rotation_deg, max_median_latency_s, baseline_found_ratio_drop, baseline_position_growth) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, "
        "$22, $23) RETURNING id",
        {run.time,
         run.appId,
         run.serviceName,
         run.clientVersion,
         run.shard,
         run.clientFault,
         run.setKey,
         std::int64_t{run.passed ? 1 : 0},
         run.recordingCount,
         run.examined,
         run.found,
         run.foundRatio,
         Maybe(run.medianPositionCm),
         Maybe(run.p90PositionCm),
         Maybe(run.medianRotationDegrees),
         Maybe(run.medianResponseMs),
         run.gates.minFoundRatio,
         run.gates.maxMedianPositionCm,
         run.gates.maxP90PositionCm,
         run.gates.maxMedianRotationDegrees,
         run.gates.maxMedianLatencySeconds,
         run.gates.baselineFoundRatioDrop,
         run.gates.baselinePositionGrowth});
    const std::int64_t id = inserted.at(0).Integer(0);
    std::vector<std::vector<SqlValue>> recordings;
    recordings.reserve(run.recordings.size());
    for (std::size_t i = 0; i < run.recordings.size(); ++i) {
        const HistoryRecording& r = run.recordings[i];
        recordings.push_back({id, Count(i), r.name, r.expectedOutcome, std::int64_t{r.exitStatus}, r.error, r.answers,
                              r.examined, r.found, r.foundRatio, std::int64_t{r.groundTruth ? 1 : 0},
                              Maybe(r.medianPositionCm), Maybe(r.p90PositionCm), Maybe(r.maxPositionCm),
                              Maybe(r.medianRotationDegrees), Maybe(r.medianResponseMs),
                              std::int64_t{r.passed ? 1 : 0}});
    }
    store->ExecuteForEach(
        "INSERT INTO regress_recordings (run_id, position, name, expected_outcome, exit_status, error, answers, "
        "examined, found, found_ratio, ground_truth, median_position_cm, p90_position_cm, max_position_cm, "
        "median_rotation_deg, median_response_ms, passed) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17)",
        recordings);
    std::vector<std::vector<SqlValue>> failures;
    for (std::size_t i = 0; i < run.failures.size(); ++i) {
        const GateFailure& f = run.failures[i];
        failures.push_back({id, Count(i), f.recording, f.gate, f.message});
    }
    store->ExecuteForEach(
        "INSERT INTO regress_gate_failures (run_id, position, recording, gate, message) VALUES ($1, $2, $3, $4, $5)",
        failures);
    transaction.Commit();
    return id;
}

std::vector<HistoryRun> RunHistory::ReadRuns(const std::string& where, const std::vector<std::string>& values) {
    std::vector<SqlValue> parameters(values.begin(), values.end());
    std::vector<HistoryRun> runs;
    std::map<std::int64_t, std::size_t> byId;
    for (const SqlRow& row : store->Query(
             std::string("SELECT ") + RunColumns + " FROM regress_runs" + where + " ORDER BY id", parameters)) {
        runs.push_back(RunFromRow(row));
        byId[runs.back().run] = runs.size() - 1;
    }
    if (runs.empty()) return runs;
    const std::string failures =
        "SELECT run_id, recording, gate, message FROM regress_gate_failures WHERE run_id IN (SELECT id FROM "
        "regress_runs" +
        where + ") ORDER BY run_id, position";
    for (const SqlRow& row : store->Query(failures, parameters)) {
        const auto found = byId.find(row.Integer(0));
        if (found != byId.end()) runs[found->second].failures.push_back({row.Text(1), row.Text(2), row.Text(3)});
    }
    return runs;
}

std::vector<HistoryRun> RunHistory::Runs(const std::string& appId) {
    if (appId.empty()) return ReadRuns("", {});
    return ReadRuns(" WHERE app_id = $1", {appId});
}

std::vector<HistoryRun> RunHistory::RunsOfSet(const std::string& appId, const std::string& setKey) {
    return ReadRuns(" WHERE app_id = $1 AND set_key = $2", {appId, setKey});
}

std::optional<HistoryRun> RunHistory::Run(std::int64_t id) {
    std::vector<SqlRow> rows =
        store->Query(std::string("SELECT ") + RunColumns + " FROM regress_runs WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    HistoryRun run = RunFromRow(rows.front());
    for (const SqlRow& row : store->Query(
             "SELECT name, expected_outcome, exit_status, error, answers, examined, found, found_ratio, ground_truth, "
             "median_position_cm, p90_position_cm, max_position_cm, median_rotation_deg, median_response_ms, passed "
             "FROM regress_recordings WHERE run_id = $1 ORDER BY position",
             {id})) {
        HistoryRecording r;
        r.name = row.Text(0);
        r.expectedOutcome = row.Text(1);
        r.exitStatus = static_cast<int>(row.Integer(2));
        r.error = row.Text(3);
        r.answers = row.Integer(4);
        r.examined = row.Integer(5);
        r.found = row.Integer(6);
        r.foundRatio = row.Number(7);
        r.groundTruth = row.Integer(8) != 0;
        r.medianPositionCm = row.MaybeNumber(9);
        r.p90PositionCm = row.MaybeNumber(10);
        r.maxPositionCm = row.MaybeNumber(11);
        r.medianRotationDegrees = row.MaybeNumber(12);
        r.medianResponseMs = row.MaybeNumber(13);
        r.passed = row.Integer(14) != 0;
        run.recordings.push_back(std::move(r));
    }
    for (const SqlRow& row : store->Query(
             "SELECT recording, gate, message FROM regress_gate_failures WHERE run_id = $1 ORDER BY position", {id}))
        run.failures.push_back({row.Text(0), row.Text(1), row.Text(2)});
    return run;
}

}  // namespace Tessel::Vela::Regress
