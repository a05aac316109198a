// One accepted connection on its event loop: the TLS handshake (bounded in time), then the protocol
// ALPN chose, fed with what the socket delivers. Each round reads what is there, lets the protocol
// answer, and writes everything that is ready in one go; what the socket does not take waits for
// it to be writable again, and a client that takes nothing for the stall time is dropped. The
// connection reports to the table whether it is idle, receiving or being answered.
//
// Lives on its loop's thread only.
#pragma once

#include "net/EventLoop.h"
#include "net/HttpConnections.h"
#include "net/TlsStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Vela::LocalCloud {

class ServerLoop;

class LoopConnection final : public EventLoop::Client, public ConnectionLink {
public:
    // Takes `fd` and `ssl`; the connection is already in the table.
    LoopConnection(ServerLoop& home, int fd, SSL* ssl, std::uint64_t id);
    ~LoopConnection() override;
    LoopConnection(const LoopConnection&) = delete;
    LoopConnection& operator=(const LoopConnection&) = delete;

    void Start();
    // A worker's answer for the protocol's request `tag`.
    void Answered(std::uint64_t tag, std::optional<WireAnswer> answer);
    // Ends the connection at once (the server stops).
    void Shut();

    void Ready(std::uint32_t events) override;
    void Due() override;

    std::string& Output() override { return out; }
    std::size_t OutputWaiting() const override { return out.size() - outOffset; }
    void RunOnWorker(WireRequest request, std::shared_ptr<const std::atomic<bool>> skip, std::uint64_t tag) override;
    void End(ConnectionEnd how) override;

private:
    using Clock = EventLoop::Clock;

    void Round();
    bool Handshake(Clock::time_point now);
    void ReadAvailable();
    void FeedProtocol(Clock::time_point now);  // read and advance, between BeginAnswers and EndAnswers
    bool WriteWaiting(Clock::time_point now);  // false when the connection failed
    void Report();
    void Schedule();
    void Close(bool notify);
    // After a graceful end: the connection's side is shut and what the client still sends is read
    // and dropped until it closes or LingerTime passes, so that closing with its bytes unread (a
    // TCP reset) cannot destroy the last answer or GOAWAY before the client has read it.
    void Linger();
    void DropWhatArrives();
    void Release();  // the socket is closed and the loop forgets the connection

    ServerLoop& home;
    int fd;
    TlsStream stream;
    std::uint64_t id;
    std::unique_ptr<ConnectionProtocol> protocol;  // once the handshake is done
    Clock::time_point handshakeDeadline;
    bool sawBytes = false;    // the client has begun its handshake
    bool mayRead = true;      // the socket may have bytes (edge-triggered: until a read finds none)
    bool inputEnded = false;  // the client closed its side, or reading failed
    bool closed = false;
    bool lingering = false;  // closed for the protocol; the socket waits for the client to close
    Clock::time_point lingerEnd;
    std::optional<ConnectionEnd> ending;
    ConnectionTable::Place* place = nullptr;  // in the table, until the connection closes
    ConnectionState reported = ConnectionState::Idle;
    bool heard = false;  // bytes arrived in this round
    std::string out;     // for the client, from outOffset on not yet taken by the socket
    std::size_t outOffset = 0;
    Clock::time_point lastProgress;  // output began to wait, or the socket last took some
};

}  // namespace Tessel::Vela::LocalCloud
