// A load tool no one here wrote (h2load, Debian's nghttp2-client) drives the server with many clients
// and streams at once while hostile clients run beside it: connections that never speak, streams
// held open, rapid resets, heads sent a byte at a time. Every ordinary request must still be
// answered, by h2load's own count.
#include "CloudTestSupport.h"
#include "RawClients.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <regex>
#include <thread>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

struct LoadCounts {
    long Total = -1, Started = -1, Done = -1, Succeeded = -1, Failed = -1, Errored = -1, Timeout = -1;
};

// Runs h2load and reads its "requests:" line.
LoadCounts RunH2load(const std::string& arguments, std::string& output) {
    std::FILE* pipe = ::popen(("h2load " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {};
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
    LoadCounts counts;
    std::smatch match;
    const std::regex line(
        R"(requests: (\d+) total, (\d+) started, (\d+) done, (\d+) succeeded, (\d+) failed, (\d+) errored, (\d+) timeout)");
    if (std::regex_search(output, match, line)) {
        counts = {std::stol(match[1]), std::stol(match[2]), std::stol(match[3]), std::stol(match[4]),
                  std::stol(match[5]), std::stol(match[6]), std::stol(match[7])};
    }
    return counts;
}

using LoadBesideHostileClientsTest = InProcessCloud;

TEST_F(LoadBesideHostileClientsTest, EveryOrdinaryRequestIsAnsweredByH2loadsOwnCount) {
    ASSERT_EQ(std::system("command -v h2load > /dev/null"), 0) << "h2load is missing: install nghttp2-client";
    ServerOptions options;
    options.Connections = {.MaxConnections = 192, .MaxPerAddress = 160, .Reserve = 16};
    options.Limits.RequestTimeoutSeconds = 2;
    options.Limits.HandshakeTimeoutSeconds = 2;
    options.Limits.MaxResetsPerConnection = 100;
    StartServer(options);
    const int port = server->Port();
    const auto ca = server->CaFile();

    // Idle connections older than every h2load connection, so that they are the ones to give way.
    std::deque<std::unique_ptr<RawTcp>> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(std::make_unique<RawTcp>(port));

    std::atomic<bool> loadDone{false};
    std::atomic<int> goneAway{0}, rounds{0};  // rounds of the hostile clients, resetters cut off
    std::thread hostile([&] {
        std::deque<std::unique_ptr<H2Client>> holders;
        std::deque<std::unique_ptr<RawTls>> drippers;
        while (!loadDone) {
            for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<RawTcp>(port));
            while (idle.size() > 400) idle.pop_front();
            // Streams held open, eight per connection.
            auto holder = std::make_unique<H2Client>(port, ca);
            if (holder->Ready()) {
                for (int s = 0; s < 8; ++s)
                    holder->Submit("POST", "account.vela.example", "/user/login/mobile", {}, "u", false);
                holder->Flush();
                holders.push_back(std::move(holder));
            }
            while (holders.size() > 8) holders.pop_front();
            // Rapid resets past the cap.
            H2Client resetter(port, ca);
            for (int i = 0; i < 150 && resetter.Ready() && !resetter.ConnectionClosed(); ++i) {
                const int32_t id = resetter.Submit("POST", "account.vela.example", "/user/login/mobile",
                                                   {{"content-type", "application/x-www-form-urlencoded"}},
                                                   "username=demo&password=vela-demo");
                if (!resetter.Queue()) break;
                resetter.Reset(id);
                if (!resetter.Flush()) break;
            }
            resetter.PumpUntil([&] { return resetter.GoneAway(); }, 2s);
            if (resetter.GoneAway()) ++goneAway;
            // A head a byte at a time on a few connections.
            auto dripper = std::make_unique<RawTls>(port, ca, "http/1.1");
            if (dripper->Ready() && dripper->Write("GET / HTTP/1.1\r\nHost: versions.vela.example\r\n"))
                drippers.push_back(std::move(dripper));
            while (drippers.size() > 4) drippers.pop_front();
            for (auto& d : drippers) d->Write("X");
            ++rounds;
            std::this_thread::sleep_for(20ms);
        }
    });

    // The load begins once the hostile clients have been at it for a while.
    while (rounds < 3) std::this_thread::sleep_for(10ms);
    std::string output;
    const LoadCounts counts = RunH2load(
        "-n 60000 -c 48 -m 8 -H ':authority: versions.vela.example' https://127.0.0.1:" + std::to_string(port) +
            "/public/versions/cls-table",
        output);
    loadDone = true;
    hostile.join();

    EXPECT_EQ(counts.Total, 60000) << output;
    EXPECT_EQ(counts.Succeeded, 60000) << output;
    EXPECT_EQ(counts.Failed, 0) << output;
    EXPECT_EQ(counts.Errored, 0) << output;
    EXPECT_EQ(counts.Timeout, 0) << output;
    EXPECT_NE(output.find("60000 2xx"), std::string::npos) << output;
    // The hostile side ran beside the load, and its resets were cut off.
    EXPECT_GT(rounds.load(), 3);
    EXPECT_GT(goneAway.load(), 0);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
