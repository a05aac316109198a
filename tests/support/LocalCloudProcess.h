// Starts the vela-localcloud executable as a child process for a test: a fresh state folder, a free
// loopback port, the ready line read from its standard output, and SIGTERM on Stop() or destruction.
//
// Usage:
//   Tessel::Vela::Testing::LocalCloudProcess cloud;            // the sample world in data/world
//   curl_easy_setopt(h, CURLOPT_CONNECT_TO, cloud.ConnectTo());  // keep real host names in URLs
//   curl_easy_setopt(h, CURLOPT_CAINFO, cloud.CaPath().c_str());
//
// The constructor throws std::runtime_error when the process cannot start or prints no ready line in
// time; the message carries what the server wrote to standard error (kept in the state folder as
// "localcloud-stderr.log"). One object owns one process;
// it is not copyable and not thread-safe (use it from the test's thread).
#pragma once

#include "support/TemporaryFolder.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::Vela::Testing {

class LocalCloudProcess {
public:
    struct Options {
        // World folder to serve; empty means the sample world (source root + "/data/world").
        std::filesystem::path World;
        // State folder (CA, server key, request log); empty means a fresh temporary folder that is
        // removed again when the object is destroyed.
        std::filesystem::path StateDir;
        // Further command-line arguments, e.g. {"--faults", "/path/faults.json"}.
        std::vector<std::string> ExtraArguments;
        std::chrono::milliseconds StartTimeout{15000};
    };

    LocalCloudProcess();
    explicit LocalCloudProcess(Options options);
    ~LocalCloudProcess();
    LocalCloudProcess(const LocalCloudProcess&) = delete;
    LocalCloudProcess& operator=(const LocalCloudProcess&) = delete;

    // The sample world of the source tree.
    static std::filesystem::path SampleWorld();

    int Port() const { return port; }
    // PEM file of the server's certificate authority (give it to CURLOPT_CAINFO).
    const std::filesystem::path& CaPath() const { return caPath; }
    const std::filesystem::path& StateDir() const { return stateDir; }
    // Value for CURLOPT_CONNECT_TO that sends every host to this server: "::127.0.0.1:PORT".
    std::string ConnectTo() const;
    // "https://HOST:PORT" would break the Host routing; this gives "127.0.0.1:PORT" for raw clients.
    std::string Address() const;
    pid_t Pid() const { return pid; }
    bool Running() const { return pid > 0; }

    // The admin token the server wrote to its state folder ("admin-token"); empty before it started.
    std::string AdminToken() const;
    // Calls the server's admin interface (see localcloud/README.md) on its host with the token, over
    // verified TLS, e.g.
    // Admin("POST", "/__admin/faults", R"({"kind":"error","pathPrefix":"/cls/"})") or
    // Admin("GET", "/__admin/requests"). Status 0 means no answer; the body is the answer's text.
    struct AdminAnswer {
        long Status = 0;
        std::string Body;
    };
    AdminAnswer Admin(const std::string& method, const std::string& path, const std::string& body = {}) const;
    // Shorthands: replace the fault rules, remove them, read the request log ({"requests": [...]}).
    AdminAnswer SetFaults(const std::string& rulesJson) const { return Admin("POST", "/__admin/faults", rulesJson); }
    AdminAnswer ClearFaults() const { return Admin("DELETE", "/__admin/faults"); }
    std::string Requests() const { return Admin("GET", "/__admin/requests").Body; }

    // Sends SIGTERM and waits for the exit (SIGKILL after `grace`). Returns the exit status as
    // waitpid reports it (0 for a clean exit), or -1 when the process was not running.
    int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(10000));

private:
    void Start(const Options& options);

    pid_t pid = -1;
    int port = 0;
    std::filesystem::path caPath;
    std::filesystem::path stateDir;
    std::unique_ptr<Tessel::Testing::TemporaryFolder> ownedStateDir;  // when no StateDir was given
    int stdoutFd = -1;
    std::filesystem::path stderrPath;
};

}  // namespace Tessel::Vela::Testing
