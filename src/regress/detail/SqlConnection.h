// What the run history needs of a database, so that its SQL is written once for both stores: a
// SQLite file (SqliteConnection) and a team's PostgreSQL server (PostgresConnection). Statements take
// numbered parameters ($1, $2, ...) and give rows of typed cells; the history keeps to the SQL both
// read alike. Failures throw SqlError, whose message names the store (with any password masked).
// One thread at a time per connection.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Tessel::Vela::Regress::detail {

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;  // monostate: NULL

struct SqlRow {
    std::vector<SqlValue> cells;

    bool IsNull(std::size_t i) const { return std::holds_alternative<std::monostate>(cells.at(i)); }
    std::int64_t Integer(std::size_t i) const;
    double Number(std::size_t i) const;  // an integer cell reads as its value
    std::optional<double> MaybeNumber(std::size_t i) const;
    const std::string& Text(std::size_t i) const;
};

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    // Statements without parameters, separated by semicolons.
    virtual void Execute(std::string_view sql) = 0;
    virtual std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& parameters = {}) = 0;
    // The same statement once for each row of parameters, prepared once.
    virtual void ExecuteForEach(std::string_view sql, const std::vector<std::vector<SqlValue>>& rows) = 0;

    // Opens a transaction that writes, and holds the store's writer lock until it ends, so that
    // writers of one store (the shards of a fleet) take turns at creating and filling its tables.
    virtual void BeginWrite() = 0;
    void Commit() { Execute("COMMIT"); }
    void Rollback() { Execute("ROLLBACK"); }

    // The column type of a table's own increasing row number.
    virtual std::string_view IdentityColumn() const = 0;
    // Whether a table of this name exists.
    virtual bool HasTable(std::string_view name) = 0;
    // The store for messages: a file's path, or the server's URL with its password masked.
    virtual const std::string& Where() const = 0;
};

// Rolls back the transaction it began unless it was committed (on an exception, say).
class WriteTransaction {
public:
    explicit WriteTransaction(SqlConnection& connection) : connection(connection) { connection.BeginWrite(); }
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit();

private:
    SqlConnection& connection;
    bool open = true;
};

}  // namespace Tessel::Vela::Regress::detail
