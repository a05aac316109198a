// The run history in one SQLite file (libsqlite3), created when missing. Writers of one file (shards
// run side by side on one machine) wait up to a minute for each other's transactions.
#pragma once

#include "regress/detail/SqlConnection.h"

#include <filesystem>
#include <memory>

struct sqlite3;

namespace Tessel::Vela::Regress::detail {

class SqliteConnection final : public SqlConnection {
public:
    // Throws SqlError naming the file when it cannot be opened (or, with `create`, made).
    SqliteConnection(const std::filesystem::path& file, bool create);
    ~SqliteConnection() override;

    void Execute(std::string_view sql) override;
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& parameters) override;
    void ExecuteForEach(std::string_view sql, const std::vector<std::vector<SqlValue>>& rows) override;
    void BeginWrite() override;
    std::string_view IdentityColumn() const override { return "INTEGER PRIMARY KEY"; }
    bool HasTable(std::string_view name) override;
    const std::string& Where() const override { return where; }

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string where;
    sqlite3* db = nullptr;
};

}  // namespace Tessel::Vela::Regress::detail
