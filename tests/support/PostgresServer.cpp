#include "support/PostgresServer.h"

#include "support/CommandRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <vector>

namespace Tessel::Testing {

namespace {

// The newest server's programs: Debian keeps them out of PATH, under /usr/lib/postgresql/VERSION/bin.
std::filesystem::path ServerPrograms() {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.empty() ? std::filesystem::path() : found.back();
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string RandomText(std::size_t length) {
    static const char letters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device random;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += letters[random() % (sizeof letters - 1)];
    return text;
}

}  // namespace

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& whyNot) {
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    server->bin = ServerPrograms();
    if (server->bin.empty()) {
        whyNot = "no PostgreSQL server programs under /usr/lib/postgresql (Debian's postgresql package)";
        return nullptr;
    }
    const passwd* postgres = ::getpwnam("postgres");
    server->asPostgresUser = ::geteuid() == 0;
    if (server->asPostgresUser && postgres == nullptr) {
        whyNot = "running as root and there is no postgres user to run the server as";
        return nullptr;
    }
    server->folder = std::filesystem::temp_directory_path() / ("vela-postgres-" + RandomText(10));
    std::filesystem::create_directories(server->folder);
    server->password = RandomText(20);
    const std::filesystem::path passwordFile = server->folder / "password";
    std::ofstream(passwordFile) << server->password << "\n";
    std::filesystem::permissions(passwordFile,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    if (server->asPostgresUser) {
        for (const auto& path : {server->folder, passwordFile}) {
            if (::chown(path.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
                whyNot = "cannot hand " + path.string() + " to the postgres user";
                return nullptr;
            }
        }
    }
    int status = 0;
    const std::string data = (server->folder / "data").string();
    const std::string made =
        server->Run("initdb",
                    {"-D", data, "-U", "vela", "--pwfile=" + passwordFile.string(), "--auth-local=scram-sha-256",
                     "--auth-host=scram-sha-256", "-E", "UTF8", "--no-locale", "-N"},
                    status);
    if (status != 0) {
        whyNot = "initdb failed: " + made;
        return nullptr;
    }
    std::string log;
    for (int attempt = 0; attempt < 3 && !server->running; ++attempt) {
        server->port = FreePort();
        const std::string options =
            "-p " + std::to_string(server->port) +
            " -c listen_addresses=127.0.0.1 -c unix_socket_directories=" + server->folder.string() +
            " -c fsync=off -c max_connections=40";
        log = server->Run(
            "pg_ctl",
            {"-D", data, "-l", (server->folder / "server.log").string(), "-w", "-t", "60", "-o", options, "start"},
            status);
        server->running = status == 0;
    }
    if (!server->running) {
        std::ifstream serverLog(server->folder / "server.log");
        whyNot = "the server would not start: " + log + std::string(std::istreambuf_iterator<char>(serverLog), {});
        return nullptr;
    }
    return server;
}

PostgresServer::~PostgresServer() {
    if (running) {
        int status = 0;
        Run("pg_ctl", {"-D", (folder / "data").string(), "-m", "immediate", "-w", "stop"}, status);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string PostgresServer::Run(const std::string& program, const std::vector<std::string>& arguments,
                                int& status) const {
    const std::string path = (bin / program).string();
    CommandOutcome outcome;
    if (asPostgresUser) {
        std::vector<std::string> all{"-u", "postgres", "--", path};
        all.insert(all.end(), arguments.begin(), arguments.end());
        outcome = RunCommand("/usr/sbin/runuser", all);
    } else {
        outcome = RunCommand(path, arguments);
    }
    status = outcome.exitStatus;
    return outcome.out + outcome.err;
}

std::string PostgresServer::Url(const std::string& database) const {
    return "postgresql://vela:" + password + "@127.0.0.1:" + std::to_string(port) + "/" + database;
}

std::string PostgresServer::CreateDatabase(const std::string& name) const {
    int status = 0;
    const std::string out = Run("psql", {"-X", "-q", "-d", Url(), "-c", "CREATE DATABASE \"" + name + "\""}, status);
    if (status != 0) throw std::runtime_error("CREATE DATABASE " + name + " failed: " + out);
    return Url(name);
}

}  // namespace Tessel::Testing
