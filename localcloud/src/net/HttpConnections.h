// The two protocols a connection of vela-localcloud may speak once TLS has chosen one (ALPN):
// HTTP/1.1, one request after another, and HTTP/2, whose requests are multiplexed (libnghttp2 keeps
// the session state). Each is a state machine its connection feeds on the connection's event loop:
// bytes as they arrive, the answers of requests it handed to the workers, and the passing of time.
// A request the triage calls quick is answered on the loop itself; the others run on a worker and
// come back to the loop. A protocol ends its connection when the client closes it, it idles past
// the keep-alive time, a request passes its deadline or a limit, or on a protocol error.
#pragma once

#include "net/ConnectionTable.h"
#include "net/HttpWire.h"
#include "net/UploadBudget.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Vela::LocalCloud {

struct ConnectionLimits {
    int KeepAliveTimeoutSeconds = 5;       // an idle connection is closed after this
    int RequestTimeoutSeconds = 30;        // a whole request, head and body, from its first byte
    int HandshakeTimeoutSeconds = 10;      // the whole TLS handshake
    int StallTimeoutSeconds = 30;          // a client that takes no answer bytes for this long is dropped
    std::size_t MaxBodyBytes = 64u << 20;  // larger request bodies are refused with 413
    std::size_t MaxUploadBytesPerConnection = 128u << 20;  // unfinished bodies of one connection
    std::size_t MaxHeaderBytes = 64u << 10;                // HTTP/2 decoded header list (as HTTP/1's head)
    std::size_t MaxHeaderFields = 128;
    unsigned MaxConcurrentStreams = 128;    // HTTP/2: requests a client may have open at once
    unsigned MaxResetsPerConnection = 200;  // HTTP/2: streams the client may reset before it is cut off
};

// What every connection shares: the handler and its triage, the table of connections and the budget
// of unfinished uploads.
struct ConnectionServices {
    const WireHandler& Handler;
    const WireTriage& AnswersAtOnce;  // may be empty: then every request goes to a worker
    // Around a round of answers on the loop, before they are written (HttpsServerOptions); may be empty.
    const std::function<void()>& BeginAnswers;
    const std::function<void()>& EndAnswers;
    ConnectionTable& Table;
    UploadBudget& Uploads;
    const ConnectionLimits& Limits;
};

using ProtocolClock = std::chrono::steady_clock;

// How a protocol ends its connection.
enum class ConnectionEnd {
    Graceful,  // once the output is written, with close_notify
    Cut,       // once the output is written, without close_notify (an answer cut short on purpose)
    Abort,     // after this round's write, whatever is left
};

// What a protocol asks of its connection (on the loop's thread).
class ConnectionLink {
public:
    virtual ~ConnectionLink() = default;
    // Bytes for the client; the connection writes them after each round.
    virtual std::string& Output() = 0;
    virtual std::size_t OutputWaiting() const = 0;  // bytes the socket has not taken yet
    // Runs the handler on a worker unless `skip` is set by then; the answer (nullopt when skipped)
    // comes back through ConnectionProtocol::Answered with `tag`.
    virtual void RunOnWorker(WireRequest request, std::shared_ptr<const std::atomic<bool>> skip, std::uint64_t tag) = 0;
    virtual void End(ConnectionEnd how) = 0;
};

class ConnectionProtocol {
public:
    virtual ~ConnectionProtocol() = default;
    virtual void Received(const char* data, std::size_t size) = 0;
    // The client closed the connection or it failed.
    virtual void InputEnded() = 0;
    virtual void Answered(std::uint64_t tag, std::optional<WireAnswer> answer) = 0;
    // Called at the end of each round and when NextDue() has come: deadlines, timed pieces, and
    // output to produce.
    virtual void Advance(ProtocolClock::time_point now) = 0;
    virtual bool WantsInput() const = 0;
    virtual std::optional<ProtocolClock::time_point> NextDue() const = 0;
    virtual ConnectionState State() const = 0;
};

// `connection` is the connection's number, given to each of its requests.
std::unique_ptr<ConnectionProtocol> MakeHttp1(ConnectionLink& link, const ConnectionServices& services,
                                              std::uint64_t connection);
std::unique_ptr<ConnectionProtocol> MakeHttp2(ConnectionLink& link, const ConnectionServices& services,
                                              std::uint64_t connection);

}  // namespace Tessel::Vela::LocalCloud
