#include "net/Http1Parser.h"
#include "net/HttpConnections.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Tessel::Vela::LocalCloud {

namespace {

using Clock = ProtocolClock;

// Stop reading further requests while this much output waits for the socket.
constexpr std::size_t MaxPendingOutput = 256 * 1024;

void AppendHead(std::string& out, const WireAnswer& answer, bool keepAlive) {
    out += "HTTP/1.1 ";
    out += std::to_string(answer.Status);
    out += ' ';
    out += StatusReason(answer.Status);
    out += "\r\n";
    if (!answer.ContentType.empty()) {
        out += "Content-Type: ";
        out += answer.ContentType;
        out += "\r\n";
    }
    const NameValueList& headers = answer.Headers;
    for (const auto& [name, value] : headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "Content-Length: ";
    out += std::to_string(answer.Body.size());
    out += "\r\n";
    if (!keepAlive) out += "Connection: close\r\n";
    out += "\r\n";
}

bool SameLetters(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool ExpectsContinue(const RequestHead& head) {
    for (const auto& [name, value] : head.Headers)
        if (SameLetters(name, "expect") && SameLetters(value, "100-continue")) return true;
    return false;
}

// One request after another: the head, the body, the answer (on the loop or from a worker), then
// the next request. Requests sent ahead (pipelined) wait in `in` until the answer before them is out.
class Http1Exchange final : public ConnectionProtocol {
public:
    Http1Exchange(ConnectionLink& link, const ConnectionServices& services, std::uint64_t connection)
        : link(link),
          services(services),
          limits(services.Limits),
          connection(connection),
          upload(services.Uploads),
          idleSince(Clock::now()) {}
    ~Http1Exchange() override {
        if (abandoned) abandoned->store(true);  // a worker that has not begun the request skips it
    }

    void Received(const char* data, std::size_t size) override {
        in.append(data, size);
        Process();
    }

    void InputEnded() override {
        inputEnded = true;
        // An answer under way still goes out; otherwise there is nobody left to answer.
        if (phase != Phase::Working && phase != Phase::Sending) Finish(ConnectionEnd::Graceful);
    }

    void Answered(std::uint64_t, std::optional<WireAnswer> answer) override {
        if (phase != Phase::Working) return;
        if (!answer) return Finish(ConnectionEnd::Abort);
        Respond(std::move(*answer));
        Process();
    }

    void Advance(Clock::time_point now) override {
        if (ended) return;
        // Requests sent ahead wait in `in` while earlier answers fill the output; go on once it has room.
        if (phase == Phase::Head && !in.empty()) Process();
        if (ended) return;
        if (phase == Phase::Sending) {
            SendDuePiece(now);
        } else if ((phase == Phase::Head || phase == Phase::Body) && begun && now >= deadline) {
            Refuse(408);
        } else if (phase == Phase::Head && !begun && now >= idleSince + KeepAlive()) {
            // The keep-alive time counts from when the last answer was out.
            if (link.OutputWaiting() > 0)
                idleSince = now;
            else
                Finish(ConnectionEnd::Graceful);
        }
    }

    bool WantsInput() const override {
        return !ended && phase != Phase::Working && phase != Phase::Sending && link.OutputWaiting() < MaxPendingOutput;
    }

    std::optional<Clock::time_point> NextDue() const override {
        if (ended) return std::nullopt;
        switch (phase) {
        case Phase::Head: return begun ? deadline : idleSince + KeepAlive();
        case Phase::Body: return deadline;
        case Phase::Sending: return link.OutputWaiting() > 0 ? std::nullopt : std::optional(nextPiece);
        case Phase::Working: return std::nullopt;
        }
        return std::nullopt;
    }

    ConnectionState State() const override {
        if (phase == Phase::Working || phase == Phase::Sending) return ConnectionState::Working;
        return begun ? ConnectionState::Receiving : ConnectionState::Idle;
    }

private:
    enum class Phase { Head, Body, Working, Sending };

    std::chrono::seconds KeepAlive() const { return std::chrono::seconds(limits.KeepAliveTimeoutSeconds); }

    void Finish(ConnectionEnd how) {
        if (ended) return;
        ended = true;
        link.End(how);
    }

    // A refusal of a request that cannot be read; the connection closes after it.
    void Refuse(int status) {
        WireAnswer refusal;
        refusal.Status = status;
        refusal.ContentType = "text/plain";
        refusal.Body = std::string(StatusReason(status)) + "\n";
        AppendHead(link.Output(), refusal, false);
        link.Output() += refusal.Body;
        Finish(ConnectionEnd::Graceful);
    }

    // Reads as far as the bytes received go; answers what it can on the loop.
    void Process() {
        while (!ended) {
            if (phase == Phase::Head) {
                if (in.empty()) return;
                if (!begun) {
                    // The request's time starts with its first byte; before that the connection is idle.
                    begun = true;
                    deadline = Clock::now() + std::chrono::seconds(limits.RequestTimeoutSeconds);
                }
                if (link.OutputWaiting() >= MaxPendingOutput) return;  // the client reads answers first
                head = {};
                std::size_t headBytes = 0;
                const ParseStatus status = Http1Parser::ParseHead(in, head, headBytes);
                if (status == ParseStatus::Incomplete) return;
                if (status == ParseStatus::Bad) return Refuse(400);
                if (status == ParseStatus::TooLarge) return Refuse(431);
                in.erase(0, headBytes);
                framing = Http1Parser::FramingOf(head);
                if (framing.Type == BodyFraming::Kind::Bad) return Refuse(400);
                if (framing.Type == BodyFraming::Kind::Length && framing.Length > limits.MaxBodyBytes)
                    return Refuse(413);
                // An announced length is held from the start, a chunked body as it grows.
                if (framing.Type == BodyFraming::Kind::Length && !upload.GrowTo(framing.Length)) return Refuse(503);
                const bool hasBody = framing.Type == BodyFraming::Kind::Chunked ||
                                     (framing.Type == BodyFraming::Kind::Length && framing.Length > 0);
                if (hasBody && in.empty() && ExpectsContinue(head)) link.Output() += "HTTP/1.1 100 Continue\r\n\r\n";
                body.clear();
                phase = Phase::Body;
            }
            if (phase == Phase::Body) {
                if (!ReadBody()) return;
                Dispatch();
                continue;
            }
            return;  // Working or Sending: the next request waits for this answer
        }
    }

    // True once the whole body is in `body`.
    bool ReadBody() {
        if (framing.Type == BodyFraming::Kind::Length) {
            if (in.size() < framing.Length) return false;
            body.assign(in, 0, framing.Length);
            in.erase(0, framing.Length);
        } else if (framing.Type == BodyFraming::Kind::Chunked) {
            std::size_t consumed = 0;
            body.clear();
            const ParseStatus status = Http1Parser::DecodeChunked(in, limits.MaxBodyBytes, body, consumed);
            if (status == ParseStatus::Bad) return Refuse(400), false;
            if (status == ParseStatus::TooLarge) return Refuse(413), false;
            if (status == ParseStatus::Incomplete) {
                if (!upload.GrowTo(in.size())) Refuse(503);
                return false;
            }
            in.erase(0, consumed);
        }
        return true;
    }

    void Dispatch() {
        upload.Release();
        keepAlive = Http1Parser::KeepsAlive(head);
        headOnly = head.Method == "HEAD";
        WireRequest request;
        request.Protocol = std::move(head.Version);
        request.Connection = connection;
        request.Method = std::move(head.Method);
        request.Target = std::move(head.Target);
        request.Headers = std::move(head.Headers);
        request.Body = std::move(body);
        phase = Phase::Working;
        if (services.AnswersAtOnce && services.AnswersAtOnce(request)) return Respond(services.Handler(request));
        if (!abandoned) abandoned = std::make_shared<std::atomic<bool>>(false);
        link.RunOnWorker(std::move(request), abandoned, 0);
    }

    // Sends the answer the way it asks to go.
    void Respond(WireAnswer given) {
        answer = std::move(given);
        if (answer.DropBeforeAnswer) return Finish(ConnectionEnd::Cut);
        std::string& out = link.Output();
        AppendHead(out, answer, keepAlive);
        if (headOnly) return AnswerSent(true);
        sendLimit = std::min(answer.CutAfterBytes, answer.Body.size());
        if (answer.PieceBytes == 0) {
            out.append(answer.Body, 0, sendLimit);
            return AnswerSent(sendLimit == answer.Body.size());
        }
        phase = Phase::Sending;
        sentBytes = 0;
        nextPiece = Clock::now();
        SendDuePiece(nextPiece);
    }

    // Timed pieces: one at a time, each once the one before has gone out and its pause has passed.
    void SendDuePiece(Clock::time_point now) {
        if (link.OutputWaiting() > 0 || now < nextPiece) return;
        const std::size_t count = std::min(answer.PieceBytes, sendLimit - sentBytes);
        link.Output().append(answer.Body, sentBytes, count);
        sentBytes += count;
        nextPiece = now + std::chrono::milliseconds(answer.PauseMs);
        if (sentBytes >= sendLimit) AnswerSent(sendLimit == answer.Body.size());
    }

    // `whole`: the announced length went out; a cut answer ends the connection.
    void AnswerSent(bool whole) {
        answer = {};
        if (!whole) return Finish(ConnectionEnd::Cut);  // the announced length is never reached
        if (!keepAlive || inputEnded) return Finish(ConnectionEnd::Graceful);
        phase = Phase::Head;
        begun = false;
        idleSince = Clock::now();
    }

    ConnectionLink& link;
    const ConnectionServices& services;
    const ConnectionLimits& limits;
    std::uint64_t connection;
    UploadHold upload;
    std::string in;
    Phase phase = Phase::Head;
    bool begun = false;  // a request's first byte has arrived
    bool ended = false;
    bool inputEnded = false;
    Clock::time_point deadline;   // of the request being read
    Clock::time_point idleSince;  // since the last answer
    RequestHead head;
    BodyFraming framing;
    std::string body;
    bool keepAlive = true;
    bool headOnly = false;
    WireAnswer answer;  // being sent in timed pieces
    std::size_t sendLimit = 0;
    std::size_t sentBytes = 0;
    Clock::time_point nextPiece;
    std::shared_ptr<std::atomic<bool>> abandoned;  // set when the connection ends
};

}  // namespace

std::unique_ptr<ConnectionProtocol> MakeHttp1(ConnectionLink& link, const ConnectionServices& services,
                                              std::uint64_t connection) {
    return std::make_unique<Http1Exchange>(link, services, connection);
}

}  // namespace Tessel::Vela::LocalCloud
