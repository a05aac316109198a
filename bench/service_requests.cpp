// Service client throughput against vela-localcloud on loopback:
//   BlockInfo/Concurrent  1,000 signed block information requests sent at once and completed by the
//                         Invoker's per-frame walk (the way a map page is described)
//   BlockInfo/Sequential  the same 1,000 requests, each sent when the previous one has completed
// and, without the server, the cost of one request signature beside a bare SHA-256 of the same text
// (OpenSSL one-shot, the floor), and the decoding of a block information answer beside nlohmann/json.
// After the run the ratios are printed: concurrent wall time / sequential wall time, and so on, with
// the conditions both sides ran under: the protocol the exchanges went over (HTTP/2 unless
// VELA_BENCH_HTTP1=1 starts the server HTTP/1.1 only), the client's connections per host (the
// toolbox's default; VELA_BENCH_CONNECTIONS sets another) and the server's bound on connections
// (`--max-threads`, also its workers for slow requests), which must not be fewer than the client's
// connections, or the server would refuse or replace some of them.
// VELA_BENCH_THREADS sets the client's network threads (they share the connections out).
#include "base/HttpClient.h"
#include "base/HttpRequest.h"
#include "base/Log.h"
#include "service/Network/CloudServiceRequestHelper.h"
#include "service/Network/CompleteExchanges.h"
#include "service/Network/WebResultExtension.h"
#include "service/NetworkSettings.h"
#include "service/blocks/BlockRequests.h"
#include "service/blocks/BlockResults.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Tessel::Vela::Service;
using Network::Invoker;

namespace {

// The sample world's account keys and block storage service (data/world).
constexpr const char* ApiKey = "demo-key-7f3a9c0e";
// Both signature benchmarks use this secret too, so they hash the same amount of text.
constexpr const char* ApiSecret = "demo-secret-2b8e41d6a0f3";
constexpr const char* BlocksAppId = "b7d40c2e-5a61-4f83-9e12-6c0a8d3f4b21";
// SendBlockInfo picks from these with index % 4, so the divisor must follow the number of entries.
constexpr const char* BlockUuids[] = {"0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01", "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02",
                                      "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a03", "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a04"};
// Requests per iteration in both BlockInfo benchmarks, and the divisor for CPU per exchange. The
// ratio label in main spells out 1000, so change the two together.
constexpr int RequestCount = 1000;
// Passed to the server as --max-threads and used as the upper limit for the client's connections
// per host.
constexpr int ServerThreads = 16;

// vela-localcloud as a child process serving the sample world on a free port.
class LocalCloud {
public:
    LocalCloud() {
        stateDir = std::filesystem::temp_directory_path() / ("vela-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(stateDir);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string world = std::string(VELA_SOURCE_DIR) + "/data/world";
            const std::string state = stateDir.string();
            const char* http1 = std::getenv("VELA_BENCH_HTTP1");
            const bool http1Only = http1 != nullptr && std::string(http1) == "1";
            ::execl(VELA_LOCALCLOUD_EXE, VELA_LOCALCLOUD_EXE, "--world", world.c_str(), "--port", "0", "--state-dir",
                    state.c_str(), "--max-threads", std::to_string(ServerThreads).c_str(),
                    http1Only ? "--http1-only" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        const auto ready = nlohmann::json::parse(line, nullptr, false);
        if (ready.is_discarded() || !ready.contains("port"))
            throw std::runtime_error("vela-localcloud did not start: " + line);
        settings = NetworkSettings::Defaults();
        settings.caFile = ready["ca"].get<std::string>();
        settings.connectTo = {"::127.0.0.1:" + std::to_string(ready["port"].get<int>())};
        settings.ConfigureHttpClient();
        Tessel::Engine::HttpClientSettings transport = Tessel::Engine::HttpClient::settings();
        if (const char* n = std::getenv("VELA_BENCH_CONNECTIONS")) transport.maxConnectionsPerHost = std::atol(n);
        if (const char* n = std::getenv("VELA_BENCH_THREADS")) transport.networkThreads = std::atol(n);
        if (transport.maxConnectionsPerHost <= 0 || transport.maxConnectionsPerHost > ServerThreads) {
            throw std::runtime_error("the client may not open more connections than the server keeps");
        }
        Tessel::Engine::HttpClient::Configure(transport);
    }
    pid_t Pid() const { return pid; }
    const NetworkSettings& Settings() const { return settings; }

    ~LocalCloud() {
        // Guards against signalling with -1, which kill takes as every process it may reach.
        // Waiting for the child reaps it and makes sure it has stopped using the state folder
        // before that is removed.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(stateDir, ignored);
    }

private:
    // Stays -1 until fork succeeds.
    pid_t pid = -1;
    NetworkSettings settings;
    std::filesystem::path stateDir;
};

// CPU seconds used so far by the client's network threads ("vela-http", all together) and by the
// server process.
double NetworkThreadCpuSeconds(int* threads = nullptr) {
    double seconds = 0;
    int found = 0;
    // Linux lists one folder per live thread here. A thread that has ended is gone from the list,
    // so the difference between two calls is meaningful only while the same network threads keep
    // running.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Selects threads by name, so the name the client gives its threads and this text must
        // agree; on a mismatch the sum and the count stay 0.
        if (name != "vela-http") continue;
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        schedstat >> nanoseconds;  // the first field is the time spent on a CPU
        seconds += nanoseconds * 1e-9;
        ++found;
    }
    // The count is optional: the benchmark wants just the seconds, main just the number of
    // threads.
    if (threads != nullptr) *threads = found;
    return seconds;
}

// Sums user and system time over all threads of the process. The process must still exist: with an
// empty text, rfind gives npos, npos + 2 wraps to 1, and substr throws.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses and may itself contain spaces or
    // parentheses, so counting starts after the last one. From "42 (a b) S 1" this leaves "S 1".
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Counting starts at 3 because the first field left, the process state, is the third in the
    // file.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) ticks += std::stod(field);  // utime, stime
        if (index == 15) break;
    }
    // The kernel counts in clock ticks; at 100 ticks per second, 250 ticks are 2.5 s. Differences
    // smaller than one tick are lost, so this suits long runs only.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The server starts on the first call and stops when the program exits. The signature and decoding
// benchmarks never call this, so a run filtered to them starts no server.
LocalCloud& Cloud() {
    static LocalCloud cloud;
    return cloud;
}

// Sends block information request `index`; `done` gets whether a good answer came.
void SendBlockInfo(int index, std::function<void(bool)> done) {
    auto request = std::make_shared<GetBlockInfoRequest>(3, Cloud().Settings());
    request->ApiKey(ApiKey);
    request->ApiSecret = ApiSecret;
    request->AppId(BlocksAppId);
    // Cycles through the four blocks: index 5 asks for the second one.
    request->Uuid = BlockUuids[index % 4];
    Network::WebResultExtension::Send<GetBlockInfoResult>(
        request, [done = std::move(done)](std::shared_ptr<GetBlockInfoResult> r) {
            // A missing result, a nonzero status code and an answer without a block all count as
            // failures.
            done(r && r->StatusCode() == 0 && r->result.OnSome());
        });
}

// The protocol an exchange with the block storage host goes over, as the client reports it.
std::string Protocol() {
    // Sent directly through the HTTP client, unsigned and without a callback. The content of the
    // answer does not matter, since just the protocol is read from it.
    auto probe = Tessel::Engine::HttpRequest::Get("https://armapv3-api.vela.example/block/v3/probe");
    probe->Send();
    while (!probe->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return probe->protocol().empty() ? "no answer" : probe->protocol();
}

// Both sides wait for their answers the same way: the Invoker's round, then this pause, until done.
// Short beside a round trip on loopback, so that neither side waits on the pause rather than the
// exchange (a long pause would make every sequential request wait for it).
constexpr auto PollPause = std::chrono::microseconds(20);

template <class Predicate> void Pump(Predicate finished) {
    Network::CompleteExchangesUntil(finished, std::nullopt, PollPause);
}

// Filled by the benchmarks and read by main after the run. "client-cpu" and "server-cpu" hold
// seconds per exchange; the other keys hold seconds per iteration.
std::map<std::string, double> secondsPerIteration;

// Call it after the timing loop, when the iteration count is final: 0.6 s over 3 iterations stores
// 0.2. The library may run a benchmark function several times while it looks for an iteration
// count, and the last run overwrites the earlier ones.
void Remember(benchmark::State& state, const std::string& name, std::chrono::steady_clock::duration total) {
    secondsPerIteration[name] = std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
}

void BM_BlockInfo_Concurrent(benchmark::State& state) {
    // Also starts the server if needed, before any clock or CPU reading is taken.
    const pid_t server = Cloud().Pid();
    std::chrono::steady_clock::duration total{};
    int failures = 0;
    const double clientBefore = NetworkThreadCpuSeconds();
    const double serverBefore = ProcessCpuSeconds(server);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int answered = 0;
        // Sends everything without waiting. The callbacks hold references to answered and
        // failures, so this iteration may not end before all of them have run, which the Pump
        // below ensures.
        for (int i = 0; i < RequestCount; ++i)
            SendBlockInfo(i, [&](bool ok) {
                // Failed requests count as answered too; otherwise one failure would keep the wait
                // from ending.
                ++answered;
                failures += ok ? 0 : 1;
            });
        Pump([&] { return answered == RequestCount; });
        total += std::chrono::steady_clock::now() - start;
    }
    if (failures > 0) state.SkipWithError("some block information requests failed");
    // The library multiplies this by the iterations and divides by the time: 3 iterations in 0.6 s
    // show as 1000 * 3 / 0.6 = 5000 requests/s.
    state.counters["requests/s"] = benchmark::Counter(RequestCount, benchmark::Counter::kIsIterationInvariantRate);
    // Three iterations make 3,000 exchanges, over which the CPU time is spread.
    const double exchanges = static_cast<double>(state.iterations()) * RequestCount;
    secondsPerIteration["client-cpu"] = (NetworkThreadCpuSeconds() - clientBefore) / exchanges;
    secondsPerIteration["server-cpu"] = (ProcessCpuSeconds(server) - serverBefore) / exchanges;
    Remember(state, "concurrent", total);
}

void BM_BlockInfo_Sequential(benchmark::State& state) {
    // Called for its effect: it starts the server outside the measured time.
    Cloud();
    std::chrono::steady_clock::duration total{};
    int failures = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < RequestCount; ++i) {
            bool answered = false;
            SendBlockInfo(i, [&](bool ok) {
                answered = true;
                failures += ok ? 0 : 1;
            });
            // Waits for this one answer before the next request goes out, so there is never more
            // than one in flight.
            Pump([&] { return answered; });
        }
        total += std::chrono::steady_clock::now() - start;
    }
    if (failures > 0) state.SkipWithError("some block information requests failed");
    state.counters["requests/s"] = benchmark::Counter(RequestCount, benchmark::Counter::kIsIterationInvariantRate);
    Remember(state, "sequential", total);
}

// One fixed table for both signature benchmarks, with a constant timestamp so that the hashed text
// does not change between runs.
Network::StringTable SignedTable() {
    return Network::StringTable{{"apiKey", ApiKey},
                                {"appId", BlocksAppId},
                                {"pageNum", "1"},
                                {"pageSize", "10"},
                                {"timestamp", "1767000000000"}};
}

void BM_Signature_Toolbox(benchmark::State& state) {
    const auto table = SignedTable();
    // Taken after the table is built, so that only signing is timed.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(Network::CloudServiceRequestHelper::GenerateSignature(table, ApiSecret));
    Remember(state, "signature", std::chrono::steady_clock::now() - start);
}

void BM_Signature_BareSha256(benchmark::State& state) {
    // The text the signature hashes, already concatenated: only the digest and hex are left.
    std::string text;
    // Key and value are joined without separators, as in "pageNum1", in the table's iteration
    // order; the secret goes last.
    for (const auto& [key, value] : SignedTable()) text += key + value;
    text += ApiSecret;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    Remember(state, "sha256", std::chrono::steady_clock::now() - start);
}

// One answer for both decoders: a cluster with two member maps. Its meta and cluster members are
// JSON texts inside strings, so decoding also has to undo escaped quotes.
const std::string BlockInfoAnswer =
    R"({"statusCode":0,"msg":"ok","timestamp":1767000000000,"result":{"type":"merged-cluster","uuid":"0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1c00",)"
    R"("mapId":"m-cluster","name":"Cluster","mapVersion":"esm2-8","created":1689000000000,"modified":1695000000000,)"
    R"("appKey":"b7d40c2e-5a61-4f83-9e12-6c0a8d3f4b21","meta":"{\"floors\":2}","cluster":"[\"aux-b\",\"aux-a\"]",)"
    R"("clusterMaps":[{"type":"block","uuid":"u-a","mapId":"m-a","name":"A","created":1,"modified":2,"auxiliaryId":"aux-a",)"
    R"("tvmUrl":"https://download.vela.example/tiles/a.tvm","panoPosesUrl":"https://download.vela.example/pano/a.json"},)"
    R"({"type":"block","uuid":"u-b","mapId":"m-b","name":"B","created":3,"modified":4,"auxiliaryId":"aux-b",)"
    R"("tvmUrl":"https://download.vela.example/tiles/b.tvm","panoPosesUrl":"https://download.vela.example/pano/b.json"}],)"
    R"("auxiliaryId":"","tvmUrl":"","panoPosesUrl":"https://download.vela.example/pano/c.json"}})";

void BM_DecodeBlockInfo_Toolbox(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto record = Network::WebResult::FromJson<GetBlockInfoResult>(BlockInfoAnswer);
        // Using the size of the nested list, 2 here, keeps the decoding from being optimized away.
        benchmark::DoNotOptimize(record->result.Value().clusterMaps.size());
    }
    Remember(state, "decode", std::chrono::steady_clock::now() - start);
}

void BM_DecodeBlockInfo_Nlohmann(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The same members into the same record, read with nlohmann/json.
        const auto json = nlohmann::json::parse(BlockInfoAnswer);
        GetBlockInfoResult record;
        // value() returns the given default when the member is absent, so -999 marks an answer
        // without a status code.
        record.statusCode = json.value("statusCode", -999);
        record.msg = Tessel::Optional<std::string>::CreateSome(json.value("msg", std::string()));
        // The default also sets the type that value() returns. A plain 0 would make it int, too
        // small for 1767000000000.
        record.timestamp = json.value("timestamp", std::int64_t{0});
        // Unlike value(), at() throws when the member is absent; the fixed answer has it.
        const auto& r = json.at("result");
        BlockInfo info;
        info.type = r.value("type", "");
        info.uuid = r.value("uuid", "");
        info.mapId = r.value("mapId", "");
        info.name = r.value("name", "");
        info.mapVersion = r.value("mapVersion", "");
        info.created = r.value("created", std::int64_t{0});
        info.modified = r.value("modified", std::int64_t{0});
        info.appKey = r.value("appKey", "");
        info.meta = Tessel::Optional<std::string>::CreateSome(r.value("meta", ""));
        info.cluster = r.value("cluster", "");
        for (const auto& c : r.at("clusterMaps")) {
            BlockClusterMap m;
            m.type = c.value("type", "");
            m.uuid = c.value("uuid", "");
            m.mapId = c.value("mapId", "");
            m.name = c.value("name", "");
            m.created = c.value("created", std::int64_t{0});
            m.modified = c.value("modified", std::int64_t{0});
            m.auxiliaryId = c.value("auxiliaryId", "");
            m.tvmUrl = c.value("tvmUrl", "");
            m.panoPosesUrl = c.value("panoPosesUrl", "");
            info.clusterMaps.push_back(std::move(m));
        }
        info.auxiliaryId = r.value("auxiliaryId", "");
        info.tvmUrl = r.value("tvmUrl", "");
        info.panoPosesUrl = r.value("panoPosesUrl", "");
        // Moved in, so the strings and the map list are not copied at the peer's expense.
        record.result = Tessel::Optional<BlockInfo>::CreateSome(std::move(info));
        benchmark::DoNotOptimize(record.result.Value().clusterMaps.size());
    }
    Remember(state, "decode-nlohmann", std::chrono::steady_clock::now() - start);
}

}  // namespace

// Three passes of 1,000 requests, a fixed count instead of one the library picks. Real time is
// used because this thread mostly waits, and its CPU time would hide that.
BENCHMARK(BM_BlockInfo_Concurrent)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockInfo_Sequential)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// No fixed count from here on: these are short enough for the library to choose the number of
// iterations.
BENCHMARK(BM_Signature_Toolbox);
BENCHMARK(BM_Signature_BareSha256);
BENCHMARK(BM_DecodeBlockInfo_Toolbox);
BENCHMARK(BM_DecodeBlockInfo_Nlohmann);

int main(int argc, char** argv) {
    Tessel::Engine::Log::SetMinimumLevel(Tessel::Engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char* label, const char* a, const char* b) {
        if (secondsPerIteration.count(a) == 0 || secondsPerIteration.count(b) == 0) return;
        std::printf("%s: %.3f (%s %.3g s / %s %.3g s)\n", label, secondsPerIteration[a] / secondsPerIteration[b], a,
                    secondsPerIteration[a], b, secondsPerIteration[b]);
    };
    ratio("1000 block requests, concurrent / sequential wall time", "concurrent", "sequential");
    if (secondsPerIteration.count("concurrent") != 0) {
        int networkThreads = 0;
        NetworkThreadCpuSeconds(&networkThreads);
        std::printf(
            "  (%s; client: %ld connections per host in all, over %d network threads; server: at most %d "
            "connections on its event loops and as many workers for slow requests; identical requests, answers "
            "and encoding on both sides)\n",
            Protocol().c_str(), Tessel::Engine::HttpClient::settings().maxConnectionsPerHost, networkThreads,
            ServerThreads);
        std::printf("  CPU per exchange while concurrent: client network threads %.1f us, server %.1f us\n",
                    secondsPerIteration["client-cpu"] * 1e6, secondsPerIteration["server-cpu"] * 1e6);
    }
    ratio("signature / bare SHA-256", "signature", "sha256");
    ratio("block info decoding, simdjson field rules / nlohmann/json", "decode", "decode-nlohmann");
    return 0;
}
