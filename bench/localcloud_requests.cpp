// The per-request work of vela-localcloud above its connections: the server's handler answering the
// trivial GET a load run sends (the cls version-name table on versions.vela.example, as h2load asks
// for it), without TLS or HTTP/2 framing, beside a peer doing the least the same answer needs.
//
//   Handler      LocalCloudServer::Answer: host and route, fault rules, the answer, the request log
//                entry (kept in memory and appended to the state folder's log file)
//   BareAnswer   the peer: finds the Host header, compares host and path with the table's, copies the
//                table's prepared text into the answer with its content type, and writes the same log
//                line into a reused buffer, keeps it in a ring of as many entries as the server keeps
//                and appends it to a file with one write (the file bounded as the server bounds its own)
//   HandlerRound, BareAnswerRound   the same in rounds of ten requests, as an event loop answers
//                what it read at once: the round's log lines go to the file in one write at its end
//
// All run on one thread; after the run the ratios of CPU time per request, handler / bare answer,
// are printed.
#include "net/JsonText.h"
#include "net/LocalCloudServer.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Cloud = Tessel::Vela::LocalCloud;

namespace {

constexpr const char* Host = "versions.vela.example";
constexpr const char* Path = "/public/versions/cls-table";

Cloud::WireRequest TableRequest() {
    Cloud::WireRequest request;
    request.Protocol = "HTTP/2";
    request.Method = "GET";
    request.Target = Path;
    request.Headers = {{"host", Host}, {"user-agent", "h2load nghttp2/1.52.0"}};
    request.Connection = 7;
    return request;
}

std::filesystem::path ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-localcloud-requests-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

// The server on the sample world, its state in a scratch folder; made once, shared by the runs.
struct Fixture {
    std::filesystem::path folder = ScratchFolder();
    std::unique_ptr<Cloud::LocalCloudServer> server;
    std::string tableText;  // the answer's body, as the server gave it

    Fixture() {
        Cloud::ServerOptions options;
        options.WorldFolder = std::filesystem::path(VELA_SOURCE_DIR) / "data/world";
        options.StateDir = folder / "state";
        server = std::make_unique<Cloud::LocalCloudServer>(options);
    }
    ~Fixture() {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The peer: what answering the table and logging the request takes at least.
class BareServer {
public:
    BareServer(std::string body, const std::filesystem::path& logFile)
        : body(std::move(body)),
          ring(4096),
          fd(::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {
        if (fd < 0) throw std::runtime_error("cannot open " + logFile.string());
    }
    ~BareServer() { ::close(fd); }

    Cloud::WireAnswer Answer(const Cloud::WireRequest& request) {
        std::string_view host;
        for (const auto& [name, value] : request.Headers)
            if (name.size() == 4 && ::strncasecmp(name.data(), "host", 4) == 0) {
                host = value;
                break;
            }
        Cloud::WireAnswer answer;
        if (host != Host || request.Method != "GET" || request.Target != Path) {
            answer.Status = 404;
            return answer;
        }
        answer.ContentType = "application/json";
        answer.Body = body;

        thread_local std::string line;
        line.clear();
        line += "{\"seq\":";
        std::unique_lock guard(lock);
        line += std::to_string(++sequence);
        line += ",\"method\":";
        Cloud::AppendJsonString(line, request.Method);
        line += ",\"host\":";
        Cloud::AppendJsonString(line, host);
        line += ",\"path\":";
        Cloud::AppendJsonString(line, request.Target);
        line += ",\"connection\":";
        line += std::to_string(request.Connection);
        line += ",\"query\":{},\"queryKeys\":[],\"headers\":[";
        for (std::size_t i = 0; i < request.Headers.size(); ++i) {
            if (i > 0) line += ',';
            Cloud::AppendJsonString(line, request.Headers[i].first);
        }
        line += "],\"formParts\":[],\"form\":{},\"files\":{},\"status\":200,\"faults\":[]}\n";
        ring[sequence % ring.size()].assign(line, 0, line.size() - 1);
        guard.unlock();
        if (inRound) {
            round += line;
        } else {
            Write(line);
        }
        return answer;
    }

    // A round of answers writes its lines once, at its end (one thread only).
    void BeginRound() { inRound = true; }
    void EndRound() {
        inRound = false;
        Write(round);
        round.clear();
    }

private:
    // Appends to the file, bounded as the server bounds its own (which renames it aside and
    // replaces the previous one): emptied when it passes 64 MiB, so neither side makes the
    // system write back more than the other.
    void Write(const std::string& bytes) {
        [[maybe_unused]] ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (fileBytes.fetch_add(bytes.size()) + bytes.size() > (64u << 20)) {
            std::lock_guard guard(lock);
            if (fileBytes > (64u << 20)) {
                [[maybe_unused]] int emptied = ::ftruncate(fd, 0);
                fileBytes = 0;
            }
        }
    }

    std::string body;
    std::mutex lock;
    std::vector<std::string> ring;
    long sequence = 0;
    int fd;
    bool inRound = false;
    std::string round;
    std::atomic<std::size_t> fileBytes{0};
};

BareServer& ThePeer() {
    static BareServer peer(TheFixture().tableText, TheFixture().folder / "bare.jsonl");
    return peer;
}

void Handler(benchmark::State& state) {
    Cloud::LocalCloudServer& server = *TheFixture().server;
    const Cloud::WireRequest request = TableRequest();
    for (auto _ : state) benchmark::DoNotOptimize(server.Answer(request));
}

void BareAnswer(benchmark::State& state) {
    BareServer& peer = ThePeer();
    const Cloud::WireRequest request = TableRequest();
    for (auto _ : state) benchmark::DoNotOptimize(peer.Answer(request));
}

// As an event loop answers: a round of requests read at once, logged in one write at its end.
constexpr int RoundRequests = 10;

void HandlerRound(benchmark::State& state) {
    Cloud::LocalCloudServer& server = *TheFixture().server;
    const Cloud::WireRequest request = TableRequest();
    for (auto _ : state) {
        server.Log().BeginBatch();
        for (int i = 0; i < RoundRequests; ++i) benchmark::DoNotOptimize(server.Answer(request));
        server.Log().EndBatch();
    }
}

void BareAnswerRound(benchmark::State& state) {
    BareServer& peer = ThePeer();
    const Cloud::WireRequest request = TableRequest();
    for (auto _ : state) {
        peer.BeginRound();
        for (int i = 0; i < RoundRequests; ++i) benchmark::DoNotOptimize(peer.Answer(request));
        peer.EndRound();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Both give the same answer, or the comparison means nothing.
    Fixture& fixture = TheFixture();
    const Cloud::WireAnswer served = fixture.server->Answer(TableRequest());
    fixture.tableText = served.Body;
    const Cloud::WireAnswer bare = ThePeer().Answer(TableRequest());
    if (served.Status != 200 || served.Body.empty() || bare.Status != 200 || bare.Body != served.Body ||
        bare.ContentType != served.ContentType || bare.Headers != served.Headers) {
        std::fprintf(stderr, "the server and the bare answer do not give the same answer (status %d)\n", served.Status);
        return 1;
    }
    benchmark::RegisterBenchmark("Handler", Handler);
    benchmark::RegisterBenchmark("BareAnswer", BareAnswer);
    benchmark::RegisterBenchmark("HandlerRound", HandlerRound);
    benchmark::RegisterBenchmark("BareAnswerRound", BareAnswerRound);
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        // By CPU time: the machine's load leaves it out, and the log's write is in it.
        const auto handler = reporter.CpuSeconds("Handler");
        const auto bare = reporter.CpuSeconds("BareAnswer");
        if (handler && bare)
            std::printf("GET %s on %s, CPU per request: handler / bare answer: %.2f (%.2f us / %.2f us)\n", Path, Host,
                        *handler / *bare, *handler * 1e6, *bare * 1e6);
        const auto handlerRound = reporter.CpuSeconds("HandlerRound");
        const auto bareRound = reporter.CpuSeconds("BareAnswerRound");
        if (handlerRound && bareRound)
            std::printf("in rounds of %d logged in one write: handler / bare answer: %.2f (%.2f us / %.2f us)\n",
                        RoundRequests, *handlerRound / *bareRound, *handlerRound / RoundRequests * 1e6,
                        *bareRound / RoundRequests * 1e6);
    });
}
