// The run history on a PostgreSQL server (libpq), for a team or a fleet whose shards write into one
// history. `url` is a postgresql:// (or postgres://) URL; a password in it (or in PGPASSWORD,
// ~/.pgpass, PGPASSFILE, as libpq reads them) is used to sign in and never shown: messages name the
// URL with its password masked. Writers of one database take turns through an advisory lock held
// for each writing transaction.
#pragma once

#include "regress/detail/SqlConnection.h"

#include <string>

struct pg_conn;

namespace Tessel::Vela::Regress::detail {

class PostgresConnection final : public SqlConnection {
public:
    // Throws SqlError (the server's reason, the URL masked) when no session can be opened.
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;

    void Execute(std::string_view sql) override;
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& parameters) override;
    void ExecuteForEach(std::string_view sql, const std::vector<std::vector<SqlValue>>& rows) override;
    void BeginWrite() override;
    std::string_view IdentityColumn() const override { return "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"; }
    bool HasTable(std::string_view name) override;
    const std::string& Where() const override { return where; }

private:
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string where;
    std::string password;  // only to keep it out of messages
    pg_conn* connection = nullptr;
};

}  // namespace Tessel::Vela::Regress::detail
