#include "regress/detail/SqliteConnection.h"

#include "base/AtomicFile.h"

#include <sqlite3.h>

namespace Tessel::Vela::Regress::detail {

namespace {

// "$1" -> "?1": SQLite's own form of a numbered parameter (the history's SQL has no '$' elsewhere).
std::string NumberedParameters(std::string_view sql) {
    std::string out(sql);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
    }
    return out;
}

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) {
        const std::string text = NumberedParameters(sql);
        if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement != nullptr; }
    sqlite3_stmt* get() const { return statement; }

    bool Bind(const std::vector<SqlValue>& parameters) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const SqlValue& value = parameters[i];
            int status = SQLITE_OK;
            if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                status = sqlite3_bind_int64(statement, at, *integer);
            } else if (const auto* number = std::get_if<double>(&value)) {
                status = sqlite3_bind_double(statement, at, *number);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                status = sqlite3_bind_text(statement, at, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
            } else {
                status = sqlite3_bind_null(statement, at);
            }
            if (status != SQLITE_OK) return false;
        }
        return true;
    }

private:
    sqlite3_stmt* statement = nullptr;
};

SqlValue Cell(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return std::monostate{};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    }
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool create) : where(file.string()) {
    if (!create && !std::filesystem::exists(file)) throw SqlError("history " + where + ": no such file");
    // SQLite opens the file itself and would read a FIFO forever or take a device for a database: a
    // history is a regular file, refused otherwise as every writer refuses what is not its file.
    if (const std::optional<std::string> refusal = Engine::NotAWritableTarget(file)) {
        throw SqlError("history " + where + ": " + *refusal);
    }
    const int status = sqlite3_open_v2(
        where.c_str(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(status);
        sqlite3_close(db);
        db = nullptr;
        throw SqlError("history " + where + ": cannot open (" + reason + ")");
    }
    sqlite3_busy_timeout(db, 60'000);
    sqlite3_extended_result_codes(db, 1);
    try {
        Execute("PRAGMA foreign_keys = ON");
    } catch (const SqlError&) {
        sqlite3_close(db);  // a constructor that throws runs no destructor
        throw;
    }
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db); }

void SqliteConnection::Fail(const std::string& what) const {
    throw SqlError("history " + where + ": " + what + " (" + sqlite3_errmsg(db) + ")");
}

void SqliteConnection::Execute(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw SqlError("history " + where + ": " + reason);
    }
}

std::vector<SqlRow> SqliteConnection::Query(std::string_view sql, const std::vector<SqlValue>& parameters) {
    Statement statement(db, sql);
    if (!statement) Fail("cannot prepare a statement");
    if (!statement.Bind(parameters)) Fail("cannot bind a value");
    std::vector<SqlRow> rows;
    const int columns = sqlite3_column_count(statement.get());
    for (;;) {
        const int status = sqlite3_step(statement.get());
        if (status == SQLITE_DONE) break;
        if (status != SQLITE_ROW) Fail("cannot read");
        SqlRow row;
        row.cells.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) row.cells.push_back(Cell(statement.get(), c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteConnection::ExecuteForEach(std::string_view sql, const std::vector<std::vector<SqlValue>>& rows) {
    Statement statement(db, sql);
    if (!statement) Fail("cannot prepare a statement");
    for (const std::vector<SqlValue>& row : rows) {
        if (!statement.Bind(row)) Fail("cannot bind a value");
        if (sqlite3_step(statement.get()) != SQLITE_DONE) Fail("cannot write");
    }
}

// IMMEDIATE takes the file's write lock at once, so two writers never both read and then both wait
// to write (which SQLite would end with "database is locked" for one of them).
void SqliteConnection::BeginWrite() { Execute("BEGIN IMMEDIATE"); }

bool SqliteConnection::HasTable(std::string_view name) {
    return !Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = $1", {std::string(name)}).empty();
}

}  // namespace Tessel::Vela::Regress::detail
