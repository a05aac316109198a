#include "regress/detail/HistorySchema.h"

#include "regress/RunHistory.h"

#include <array>
#include <string>

namespace Tessel::Vela::Regress::detail {

namespace {

// Version 1. "{identity}" is the store's own increasing row number.
constexpr std::string_view Tables = R"sql(
CREATE TABLE regress_schema (version INTEGER NOT NULL);
CREATE TABLE regress_runs (
  id {identity},
  created TEXT NOT NULL,
  app_id TEXT NOT NULL,
  service_name TEXT NOT NULL,
  client_version TEXT NOT NULL,
  shard TEXT NOT NULL,
  client_fault TEXT NOT NULL,
  set_key TEXT NOT NULL,
  passed INTEGER NOT NULL,
  recording_count INTEGER NOT NULL,
  examined BIGINT NOT NULL,
  found BIGINT NOT NULL,
  found_ratio DOUBLE PRECISION NOT NULL,
  median_position_cm DOUBLE PRECISION,
  p90_position_cm DOUBLE PRECISION,
  median_rotation_deg DOUBLE PRECISION,
  median_response_ms DOUBLE PRECISION,
  min_found_ratio DOUBLE PRECISION NOT NULL,
  max_median_position_cm DOUBLE PRECISION NOT NULL,
  max_p90_position_cm DOUBLE PRECISION NOT NULL,
  max_median_rotation_deg DOUBLE PRECISION NOT NULL,
  max_median_latency_s DOUBLE PRECISION NOT NULL,
  baseline_found_ratio_drop DOUBLE PRECISION NOT NULL,
  baseline_position_growth DOUBLE PRECISION NOT NULL
);
CREATE INDEX regress_runs_by_set ON regress_runs (app_id, set_key, id);
CREATE TABLE regress_recordings (
  run_id BIGINT NOT NULL REFERENCES regress_runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  expected_outcome TEXT NOT NULL,
  exit_status INTEGER NOT NULL,
  error TEXT NOT NULL,
  answers BIGINT NOT NULL,
  examined BIGINT NOT NULL,
  found BIGINT NOT NULL,
  found_ratio DOUBLE PRECISION NOT NULL,
  ground_truth INTEGER NOT NULL,
  median_position_cm DOUBLE PRECISION,
  p90_position_cm DOUBLE PRECISION,
  max_position_cm DOUBLE PRECISION,
  median_rotation_deg DOUBLE PRECISION,
  median_response_ms DOUBLE PRECISION,
  passed INTEGER NOT NULL,
  PRIMARY KEY (run_id, position)
);
CREATE TABLE regress_gate_failures (
  run_id BIGINT NOT NULL REFERENCES regress_runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  recording TEXT NOT NULL,
  gate TEXT NOT NULL,
  message TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
);
)sql";

// Migrations[v - 1] brings a version v history to version v + 1; none yet. A new version raises
// HistorySchemaVersion and appends its step here (ALTER TABLE ... ADD COLUMN with a default, so
// that older rows stay readable), and Tables stays the version 1 tables the steps start from.
constexpr std::array<std::string_view, HistorySchemaVersion - 1> Migrations{};

std::string CreateTables(std::string_view identity) {
    std::string sql(Tables);
    const std::size_t at = sql.find("{identity}");
    sql.replace(at, 10, identity);
    return sql;
}

// The store's schema version; nothing for a store without the history's tables.
std::optional<std::int64_t> VersionOf(SqlConnection& store) {
    if (!store.HasTable("regress_schema")) return std::nullopt;
    const std::vector<SqlRow> rows = store.Query("SELECT version FROM regress_schema", {});
    if (rows.size() != 1) throw SqlError("history " + store.Where() + ": its schema table holds no single version");
    return rows.front().Integer(0);
}

}  // namespace

void EnsureHistorySchema(SqlConnection& store) {
    const auto check = [&](std::int64_t version) {
        if (version > HistorySchemaVersion || version < 1) {
            throw SqlError("history " + store.Where() + ": schema version " + std::to_string(version) +
                           ", this toolbox reads versions 1 to " + std::to_string(HistorySchemaVersion) +
                           ": use a newer vela-toolbox");
        }
    };
    const std::optional<std::int64_t> seen = VersionOf(store);
    if (seen) check(*seen);
    if (seen == HistorySchemaVersion) return;

    // Another writer may have created or migrated the store meanwhile: look again under the lock.
    WriteTransaction transaction(store);
    std::int64_t version = VersionOf(store).value_or(0);
    if (version == 0) {
        store.Execute(CreateTables(store.IdentityColumn()));
        store.Query("INSERT INTO regress_schema (version) VALUES (1)", {});
        version = 1;
    }
    check(version);
    for (; version < HistorySchemaVersion; ++version)
        store.Execute(Migrations.at(static_cast<std::size_t>(version - 1)));
    store.Query("UPDATE regress_schema SET version = $1", {std::int64_t{HistorySchemaVersion}});
    transaction.Commit();
}

}  // namespace Tessel::Vela::Regress::detail
