#include "net/LoopConnection.h"

#include "net/ServerLoop.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <exception>
#include <iostream>

namespace Tessel::Vela::LocalCloud {

namespace {

// Once this much of the output has gone, the rest moves to the front.
constexpr std::size_t CompactAfter = 64 * 1024;
// Output room a connection keeps between answers.
constexpr std::size_t KeptOutputRoom = 1 << 20;
// How long a gracefully ended connection waits for its client to close before closing anyway.
constexpr std::chrono::seconds LingerTime(2);
// Rounds of read, answer and write in a row for one connection before the loop turns to the others.
constexpr int RoundsInARow = 8;

// Brackets a round in which handlers of quick requests may run on the loop.
class AnswerRound {
public:
    explicit AnswerRound(const ConnectionServices& services) : services(services) {
        if (services.BeginAnswers) services.BeginAnswers();
    }
    ~AnswerRound() {
        if (services.EndAnswers) services.EndAnswers();
    }
    AnswerRound(const AnswerRound&) = delete;
    AnswerRound& operator=(const AnswerRound&) = delete;

private:
    const ConnectionServices& services;
};

}  // namespace

LoopConnection::LoopConnection(ServerLoop& home, int fd, SSL* ssl, std::uint64_t id)
    : home(home), fd(fd), stream(fd, ssl), id(id) {
    handshakeDeadline = Clock::now() + std::chrono::seconds(home.Services().Limits.HandshakeTimeoutSeconds);
}

LoopConnection::~LoopConnection() { Shut(); }

void LoopConnection::Start() {
    place = home.Services().Table.PlaceOf(id);
    home.Events().Watch(fd, *this);
    home.Events().WakeAt(*this, handshakeDeadline);
}

void LoopConnection::Ready(std::uint32_t events) {
    if (lingering) return DropWhatArrives();
    if (closed) return;
    if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) mayRead = true;
    // A connection that has sent nothing is idle; once its handshake begins it is receiving, so
    // that connections that never speak give way before clients that are still shaking hands.
    if (!sawBytes && (events & EPOLLIN) != 0) {
        sawBytes = true;
        if (!protocol && place != nullptr) {
            reported = ConnectionState::Receiving;
            place->Report(reported);
        }
    }
    Round();
}

void LoopConnection::Due() {
    if (lingering) {
        if (Clock::now() >= lingerEnd) return Release();
        return DropWhatArrives();  // woken to go on dropping, or early
    }
    if (!closed) Round();
}

void LoopConnection::Shut() {
    Close(false);
    if (lingering) Release();
}

void LoopConnection::Answered(std::uint64_t tag, std::optional<WireAnswer> answer) {
    if (closed || !protocol) return;
    try {
        const AnswerRound round(home.Services());  // HTTP/1.1 goes on with requests sent ahead
        protocol->Answered(tag, std::move(answer));
    } catch (const std::exception& error) {
        std::cerr << "vela-localcloud: connection failed: " << error.what() << std::endl;
        return Close(false);
    }
    Round();
}

void LoopConnection::RunOnWorker(WireRequest request, std::shared_ptr<const std::atomic<bool>> skip,
                                 std::uint64_t tag) {
    home.RunOnWorker(id, std::move(request), std::move(skip), tag);
}

void LoopConnection::End(ConnectionEnd how) {
    if (!ending) ending = how;
}

bool LoopConnection::Handshake(Clock::time_point now) {
    if (now >= handshakeDeadline) {
        Close(false);
        return false;
    }
    const TlsProgress progress = stream.Handshake();
    if (progress == TlsProgress::Failed) Close(false);
    if (progress != TlsProgress::Done) return false;
    const unsigned char* name = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(stream.Ssl(), &name, &length);
    const bool http2 = length == 2 && std::memcmp(name, "h2", 2) == 0;
    protocol = http2 ? MakeHttp2(*this, home.Services(), id) : MakeHttp1(*this, home.Services(), id);
    return true;
}

void LoopConnection::ReadAvailable() {
    char buffer[16 * 1024];
    while (mayRead && !inputEnded && !ending && protocol->WantsInput()) {
        int count = 0;
        const TlsProgress progress = stream.Read(buffer, sizeof buffer, count);
        if (progress == TlsProgress::Done) {
            heard = true;
            protocol->Received(buffer, static_cast<std::size_t>(count));
            continue;
        }
        mayRead = false;
        if (progress == TlsProgress::Failed) {
            inputEnded = true;  // told once; nothing more is read
            protocol->InputEnded();
        }
    }
}

bool LoopConnection::WriteWaiting(Clock::time_point now) {
    if (OutputWaiting() == 0) return true;
    while (outOffset < out.size()) {
        int count = 0;
        const TlsProgress progress = stream.Write(out.data() + outOffset, out.size() - outOffset, count);
        if (progress == TlsProgress::Failed) return false;
        if (progress == TlsProgress::Again) break;
        outOffset += static_cast<std::size_t>(count);
        lastProgress = now;
    }
    if (outOffset == out.size()) {
        if (out.capacity() > KeptOutputRoom)
            std::string().swap(out);  // a large answer's room is not held for the connection's life
        else
            out.clear();
        outOffset = 0;
    } else if (outOffset >= CompactAfter) {
        out.erase(0, outOffset);
        outOffset = 0;
    }
    return true;
}

void LoopConnection::FeedProtocol(Clock::time_point now) {
    const AnswerRound round(home.Services());
    ReadAvailable();
    protocol->Advance(now);
}

void LoopConnection::Round() {
    try {
        auto now = Clock::now();
        if (!protocol && !Handshake(now)) {
            if (!closed) Report();
            return;
        }
        bool yielded = true;  // stopped after RoundsInARow with more to do
        for (int round = 0; round < RoundsInARow; ++round) {
            const bool wasWaiting = OutputWaiting() > 0;
            FeedProtocol(now);
            if (!wasWaiting && OutputWaiting() > 0) lastProgress = now;  // the stall time counts from here
            const std::size_t before = OutputWaiting();
            if (!WriteWaiting(now)) return Close(false);
            if (ending) {
                if (*ending == ConnectionEnd::Abort || OutputWaiting() == 0)
                    return Close(*ending != ConnectionEnd::Cut);
                yielded = false;
                break;
            }
            // Another round only when this one sent everything and something was sent: the
            // protocol may have more (an output bound, a timed piece, input it paused for).
            if (OutputWaiting() > 0 || before == 0) {
                yielded = false;
                break;
            }
            now = Clock::now();
        }
        // The socket still takes output, so no event will come for it: go on after the others.
        if (yielded) home.Events().WakeAt(*this, now);
        const auto stall = std::chrono::seconds(home.Services().Limits.StallTimeoutSeconds);
        if (OutputWaiting() > 0 && now - lastProgress >= stall) return Close(false);
        Report();
    } catch (const std::exception& error) {
        std::cerr << "vela-localcloud: connection failed: " << error.what() << std::endl;
        Close(false);
    }
}

void LoopConnection::Report() {
    ConnectionState state = reported;
    if (protocol) state = OutputWaiting() > 0 ? ConnectionState::Working : protocol->State();
    // A connection that heard from its client is reported again even in the same state: who has
    // been idle longest is who gives way first.
    if ((state != reported || heard) && place != nullptr) place->Report(state);
    reported = state;
    heard = false;
    Schedule();
}

void LoopConnection::Schedule() {
    if (!protocol) return;  // the handshake's deadline stands
    std::optional<Clock::time_point> due = protocol->NextDue();
    if (OutputWaiting() > 0) {
        const auto stalled = lastProgress + std::chrono::seconds(home.Services().Limits.StallTimeoutSeconds);
        if (!due || stalled < *due) due = stalled;
    }
    if (due) home.Events().WakeAt(*this, *due);
}

void LoopConnection::Close(bool notify) {
    if (closed) return;
    closed = true;
    if (notify && protocol) stream.Close();
    if (ending == ConnectionEnd::Cut) stream.Drop();
    home.Events().CancelWake(*this);
    const bool linger = ending == ConnectionEnd::Graceful && !inputEnded && protocol != nullptr;
    protocol.reset();  // requests still queued for the workers are skipped
    place = nullptr;
    home.Services().Table.Remove(id);  // before the socket closes: the table may shut it meanwhile
    if (linger) return Linger();
    Release();
}

void LoopConnection::Linger() {
    lingering = true;
    ::shutdown(fd, SHUT_WR);  // the client reads to the end of the answer, then sees the end
    lingerEnd = Clock::now() + LingerTime;
    home.Events().WakeAt(*this, lingerEnd);
    DropWhatArrives();
}

void LoopConnection::DropWhatArrives() {
    char buffer[16 * 1024];
    // At most this much per turn: a client that keeps sending must not hold the loop here.
    constexpr std::size_t TurnBytes = 256 * 1024;
    for (std::size_t dropped = 0; dropped < TurnBytes;) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            dropped += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return home.Events().WakeAt(*this, lingerEnd);
        return Release();  // the client closed too, or the socket failed
    }
    // More may wait, and no new edge will say so: go on after the others, unless the time is up.
    const auto now = Clock::now();
    if (now >= lingerEnd) return Release();
    home.Events().WakeAt(*this, now);
}

void LoopConnection::Release() {
    lingering = false;
    home.Events().Unwatch(fd);
    home.Events().CancelWake(*this);
    ::close(fd);
    fd = -1;
    home.Ended(id);
}

}  // namespace Tessel::Vela::LocalCloud
