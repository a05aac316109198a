// Fuzzes vela-localcloud's connection protocols the way an event loop drives them: a client's bytes
// (HTTP/1.1 or HTTP/2, chosen by the first byte) arrive in pieces of the sizes the input gives, the
// workers' answers come back between pieces, time jumps past the limits, and the socket sometimes
// takes no output. The handler answers in every form a fault may ask for (drop, cut, timed pieces).
// Whatever the bytes, nothing may crash, HTTP/1.1 output must be responses, and every byte of the
// upload budget must be given back once the connection is gone.
#include "net/ConnectionTable.h"
#include "net/HttpConnections.h"
#include "net/UploadBudget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Tessel::Vela::LocalCloud;

namespace {

struct Queued {
    WireRequest Request;
    std::shared_ptr<const std::atomic<bool>> Skip;
    std::uint64_t Tag;
};

class FuzzLink final : public ConnectionLink {
public:
    std::string& Output() override { return out; }
    std::size_t OutputWaiting() const override { return out.size(); }
    void RunOnWorker(WireRequest request, std::shared_ptr<const std::atomic<bool>> skip, std::uint64_t tag) override {
        queued.push_back({std::move(request), std::move(skip), tag});
    }
    void End(ConnectionEnd) override { ended = true; }

    std::string out;
    std::vector<Queued> queued;
    bool ended = false;
};

WireAnswer Answer(const WireRequest& request) {
    WireAnswer answer;
    answer.Headers = {{"Content-Type", "text/plain"}};
    answer.Body = request.Method + " " + request.Target + " " + request.Body;
    if (request.Target.find("drop") != std::string::npos) answer.DropBeforeAnswer = true;
    if (request.Target.find("cut") != std::string::npos) answer.CutAfterBytes = 3;
    if (request.Target.find("piece") != std::string::npos) {
        answer.PieceBytes = 2;
        answer.PauseMs = 5;
    }
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const WireHandler handler = Answer;
    // Requests whose path starts "/w" go to the workers, the others are answered at once.
    const WireTriage quick = [](const WireRequest& request) { return request.Target.rfind("/w", 0) != 0; };
    const std::function<void()> none;
    ConnectionTable table({.MaxConnections = 4, .MaxPerAddress = 4, .Reserve = 1});
    UploadBudget uploads(4096);
    ConnectionLimits limits;
    limits.MaxBodyBytes = 1024;
    limits.MaxUploadBytesPerConnection = 2048;
    limits.MaxHeaderBytes = 1024;
    limits.MaxHeaderFields = 16;
    limits.MaxConcurrentStreams = 8;
    limits.MaxResetsPerConnection = 4;
    const ConnectionServices services{handler, quick, none, none, table, uploads, limits};
    table.Admit(1, -1, "127.0.0.1");

    const bool http2 = (data[0] & 1) != 0;
    {
        FuzzLink link;
        auto protocol = http2 ? MakeHttp2(link, services, 1) : MakeHttp1(link, services, 1);
        auto now = ProtocolClock::now();
        std::string sent;  // HTTP/1.1 output as the client would see it
        std::size_t at = 1;
        while (at < size && !link.ended) {
            const uint8_t control = data[at++];
            const std::size_t length = std::min<std::size_t>((control & 0x3f) + 1u, size - at);
            if (protocol->WantsInput()) protocol->Received(reinterpret_cast<const char*>(data + at), length);
            at += length;
            std::vector<Queued> answering;
            answering.swap(link.queued);
            for (auto& job : answering)
                protocol->Answered(job.Tag,
                                   job.Skip && job.Skip->load() ? std::nullopt : std::optional(handler(job.Request)));
            if ((control & 0x80) != 0) now += std::chrono::seconds(11);  // past keep-alive and stall
            protocol->Advance(now);
            if ((control & 0x40) == 0) {  // the socket takes everything
                if (!http2) sent += link.out;
                link.out.clear();
            }
            (void)protocol->NextDue();
            (void)protocol->State();
        }
        if (!link.ended) protocol->InputEnded();
        if (!http2) sent += link.out;
        if (!sent.empty() && sent.rfind("HTTP/1.1 ", 0) != 0) std::abort();
    }
    if (uploads.Used() != 0) std::abort();  // the connection gave back every byte it held
    return 0;
}
