#include "regress/detail/PostgresConnection.h"

#include "regress/HistoryLocation.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <memory>

namespace Tessel::Vela::Regress::detail {

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed across versions.
constexpr Oid BoolType = 16, Int8Type = 20, Int2Type = 21, Int4Type = 23, Float4Type = 700, Float8Type = 701;

// One key for every writer of the history in a database (pg_advisory_xact_lock).
constexpr const char* WriterLockKey = "7046172831250117651";

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string TextOf(const SqlValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    if (const auto* number = std::get_if<double>(&value)) {
        char text[32];
        const auto [end, error] = std::to_chars(text, text + sizeof text, *number);  // shortest exact form
        return error == std::errc() ? std::string(text, end) : "NaN";
    }
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}

// Parameters as the text values libpq sends; NULL for a NULL.
struct TextParameters {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    explicit TextParameters(const std::vector<SqlValue>& parameters) {
        texts.reserve(parameters.size());
        for (const SqlValue& value : parameters) texts.push_back(TextOf(value));
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            values.push_back(std::holds_alternative<std::monostate>(parameters[i]) ? nullptr : texts[i].c_str());
        }
    }
};

SqlValue Cell(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return std::monostate{};
    const char* text = PQgetvalue(result, row, column);
    const std::string_view view(text, static_cast<std::size_t>(PQgetlength(result, row, column)));
    switch (PQftype(result, column)) {
    case BoolType: return static_cast<std::int64_t>(view == "t" ? 1 : 0);
    case Int2Type:
    case Int4Type:
    case Int8Type: {
        std::int64_t value = 0;
        std::from_chars(view.data(), view.data() + view.size(), value);
        return value;
    }
    case Float4Type:
    case Float8Type: {
        double value = 0;
        std::from_chars(view.data(), view.data() + view.size(), value);
        return value;
    }
    default: return std::string(view);
    }
}

void IgnoreNotice(void*, const char*) {}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) : where(MaskPassword(url)), password(PasswordOf(url)) {
    // The URL's own settings come after these defaults and win over them.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "vela-toolbox regress", url.c_str(), nullptr};
    connection = PQconnectdbParams(keywords, values, 1);
    if (connection == nullptr) throw SqlError("history " + where + ": out of memory");
    if (PQstatus(connection) != CONNECTION_OK) {
        // A constructor that throws runs no destructor: the half-made session is finished here.
        const std::string reason = PQerrorMessage(connection);
        PQfinish(connection);
        connection = nullptr;
        Fail(reason);
    }
    PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
}

PostgresConnection::~PostgresConnection() { PQfinish(connection); }

void PostgresConnection::Fail(const std::string& reason) const {
    std::string text = reason;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // The server never repeats a password, but a message that quotes the URL must not either.
    if (!password.empty()) {
        for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at))
            text.replace(at, password.size(), "***");
    }
    throw SqlError("history " + where + ": " + text);
}

void PostgresConnection::Execute(std::string_view sql) {
    const Result result(PQexec(connection, std::string(sql).c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(PQerrorMessage(connection));
}

std::vector<SqlRow> PostgresConnection::Query(std::string_view sql, const std::vector<SqlValue>& parameters) {
    const TextParameters texts(parameters);
    const Result result(PQexecParams(connection, std::string(sql).c_str(), static_cast<int>(texts.values.size()),
                                     nullptr, texts.values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(PQerrorMessage(connection));
    std::vector<SqlRow> rows;
    const int count = PQntuples(result.get()), columns = PQnfields(result.get());
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        SqlRow row;
        row.cells.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) row.cells.push_back(Cell(result.get(), r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void PostgresConnection::ExecuteForEach(std::string_view sql, const std::vector<std::vector<SqlValue>>& rows) {
    if (rows.empty()) return;
    const Result prepared(PQprepare(connection, "", std::string(sql).c_str(), 0, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) Fail(PQerrorMessage(connection));
    for (const std::vector<SqlValue>& row : rows) {
        const TextParameters texts(row);
        const Result result(PQexecPrepared(connection, "", static_cast<int>(texts.values.size()), texts.values.data(),
                                           nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail(PQerrorMessage(connection));
    }
}

void PostgresConnection::BeginWrite() {
    Execute(std::string("BEGIN; SELECT pg_advisory_xact_lock(") + WriterLockKey + ")");
}

bool PostgresConnection::HasTable(std::string_view name) {
    return !Query("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = $1",
                  {std::string(name)})
                .empty();
}

}  // namespace Tessel::Vela::Regress::detail
