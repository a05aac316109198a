// vela-localcloud: the local HTTPS stand-in of the cloud, serving a world folder on loopback.
//   vela-localcloud --world DIR [--port N] [--state-dir DIR] [--faults FILE] [--write-back]
// When ready it prints one JSON line {"port": N, "ca": "PATH"} on standard output; SIGTERM or
// SIGINT stop it. "--hash-password" reads a password from standard input and prints the salted
// hash object for accounts.json.
#include "net/LocalCloudServer.h"
#include "net/NoCoreDumps.h"
#include "routes/Signature.h"
#include "world/World.h"

#include <malloc.h>
#include <openssl/rand.h>
#include <signal.h>
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

int HashPassword(int iterations) {
    std::string password;
    std::getline(std::cin, password);
    std::string salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) return 1;
    auto hash = Tessel::Vela::LocalCloud::Pbkdf2Sha256(password, salt, iterations);
    nlohmann::ordered_json object;
    object["algorithm"] = "pbkdf2-sha256";
    object["iterations"] = iterations;
    object["salt"] = Tessel::Vela::LocalCloud::LowerHex(salt);
    object["hash"] = Tessel::Vela::LocalCloud::LowerHex(hash);
    std::cout << object.dump(2) << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Tessel::Vela::LocalCloud;
    if (const auto problem = NoCoreDumps()) std::cerr << "vela-localcloud: warning: " << *problem << std::endl;
    CLI::App app{"vela-localcloud: local HTTPS stand-in of the Vela cloud"};
    ServerOptions options;
    std::string world, stateDir, faultsFile;
    bool hashPassword = false;
    int iterations = 20000;
    app.add_option("--world", world, "world folder to serve");
    app.add_option("--port", options.Port, "port to bind on 127.0.0.1 (0: a free one)")->check(CLI::Range(0, 65535));
    app.add_option("--state-dir", stateDir, "folder for the CA, the server key and the request log");
    app.add_option("--faults", faultsFile, "JSON file of fault rules to add to the world's");
    app.add_flag("--write-back", options.WriteBack, "write annotation changes back to the world folder");
    app.add_option("--max-threads", options.Connections.MaxConnections,
                   "most connections at once, and as many workers for the requests that take time")
        ->check(CLI::Range(2, 4096));
    app.add_option("--loops", options.Loops,
                   "event-loop threads that serve the connections (0: two, one on a single core)")
        ->check(CLI::Range(0, 64));
    app.add_option("--max-connections-per-address", options.Connections.MaxPerAddress,
                   "most connections of one client address")
        ->check(CLI::Range(1, 4096));
    app.add_option("--keep-alive-timeout", options.Limits.KeepAliveTimeoutSeconds, "seconds an idle connection is kept")
        ->check(CLI::Range(1, 600));
    app.add_option("--request-timeout", options.Limits.RequestTimeoutSeconds,
                   "seconds a whole request (head and body) may take to arrive")
        ->check(CLI::Range(1, 3600));
    app.add_option("--handshake-timeout", options.Limits.HandshakeTimeoutSeconds, "seconds a TLS handshake may take")
        ->check(CLI::Range(1, 600));
    app.add_option("--request-log-entries", options.LogLimits.MaxEntries, "request log entries kept in memory")
        ->check(CLI::Range(1, 1000000));
    std::uint64_t logMib = options.LogLimits.MaxFileBytes >> 20;
    app.add_option("--request-log-mib", logMib, "MiB of requests.jsonl before it is renamed to requests.jsonl.1")
        ->check(CLI::Range(1, 65536));
    bool http1Only = false;
    app.add_flag("--http1-only", http1Only, "answer HTTP/1.1 only, never HTTP/2");
    app.add_flag("--localize-from-alignments", options.LocalizeFromAlignments,
                 "test mode: localize frames from the world's alignment files, not from their pictures");
    app.add_flag("--hash-password", hashPassword, "read a password on standard input, print its hash object");
    app.add_option("--iterations", iterations, "PBKDF2 iterations for --hash-password")
        ->check(CLI::Range(1000, 10000000));
    CLI11_PARSE(app, argc, argv);

    if (hashPassword) return HashPassword(iterations);
    if (world.empty()) {
        std::cerr << "vela-localcloud: --world DIR is required" << std::endl;
        return 2;
    }
    options.WorldFolder = world;
    options.StateDir = stateDir;
    options.FaultsFile = faultsFile;
    options.OfferHttp2 = !http1Only;
    options.LogLimits.MaxFileBytes = logMib << 20;

    // Slow requests run on up to --max-threads workers, and glibc would give each its own malloc
    // arena: memory one thread frees for another then stays spread over dozens of arenas and the
    // server grows over a long run. Four arenas keep it at the size of its work (the load bench
    // measures both); with the connections on two loops, 4, 8 or unbounded arenas cost the same CPU
    // per request under h2load.
    mallopt(M_ARENA_MAX, 4);

    // Signals are taken by sigwait below; block them before any thread starts so no worker gets one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        LocalCloudServer server(options);
        server.Start();
        if (options.LocalizeFromAlignments)
            std::cerr << "vela-localcloud: test mode: frames are localized from alignment files, not their pictures"
                      << std::endl;
        std::cout << "{\"port\": " << server.Port() << ", \"ca\": " << nlohmann::json(server.CaFile().string()).dump()
                  << "}" << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        // Idle keep-alive connections hold their workers for up to the keep-alive timeout. Give the
        // orderly stop a moment, then leave: every file the server writes is already complete (the
        // request log is flushed per line, annotation files are renamed into place).
        std::mutex lock;
        std::condition_variable done;
        bool stopped = false;
        std::thread stopper([&] {
            server.Stop();
            std::lock_guard guard(lock);
            stopped = true;
            done.notify_all();
        });
        std::unique_lock guard(lock);
        if (!done.wait_for(guard, std::chrono::milliseconds(500), [&] { return stopped; })) {
            std::cout.flush();
            std::cerr.flush();
            _exit(0);
        }
        guard.unlock();
        stopper.join();
    } catch (const std::exception& error) {
        std::cerr << "vela-localcloud: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
