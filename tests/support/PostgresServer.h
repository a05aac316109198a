// A PostgreSQL server of the test's own (Debian's postgresql): a cluster made by initdb in a
// temporary folder, listening on a free port of 127.0.0.1 and on a unix socket in that folder, with
// one superuser "vela" who signs in by password. Run as the postgres user when the test runs as root
// (the server refuses to run as root). Stopped and removed when destroyed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::Testing {

class PostgresServer {
public:
    // A started server, or nothing with the reason in `whyNot` when none can be started here (no
    // postgresql installed, no postgres user to run it as, the server would not start).
    static std::unique_ptr<PostgresServer> Start(std::string& whyNot);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // postgresql://vela:PASSWORD@127.0.0.1:PORT/DATABASE
    std::string Url(const std::string& database = "postgres") const;
    const std::string& Password() const { return password; }
    // Makes an empty database and gives its URL.
    std::string CreateDatabase(const std::string& name) const;

private:
    PostgresServer() = default;
    std::string Run(const std::string& program, const std::vector<std::string>& arguments, int& status) const;

    std::filesystem::path folder;
    std::filesystem::path bin;
    bool asPostgresUser = false;
    std::string password;
    int port = 0;
    bool running = false;
};

}  // namespace Tessel::Testing
