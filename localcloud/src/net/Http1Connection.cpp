#include "net/Http1Parser.h"
#include "net/HttpConnections.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

namespace Tessel::Vela::LocalCloud {

namespace {

using Clock = std::chrono::steady_clock;

std::string Head(int status, const NameValueList& headers, std::size_t length, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + StatusReason(status) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    if (!keepAlive) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// A refusal of a request that cannot be read; the connection closes after it.
void Refuse(TlsStream& stream, int status, std::chrono::milliseconds stall) {
    const std::string body = std::string(StatusReason(status)) + "\n";
    stream.WriteAll(Head(status, {{"Content-Type", "text/plain"}}, body.size(), false) + body, stall);
}

// Sends the answer the way it asks to go; false when the connection is to end after it.
bool Send(TlsStream& stream, const WireAnswer& answer, bool headOnly, bool keepAlive, std::chrono::milliseconds stall) {
    if (answer.DropBeforeAnswer) {
        stream.Drop();
        return false;
    }
    std::string out = Head(answer.Status, answer.Headers, answer.Body.size(), keepAlive);
    if (headOnly) return stream.WriteAll(out, stall) && keepAlive;
    const std::size_t sent = std::min(answer.CutAfterBytes, answer.Body.size());
    if (answer.PieceBytes == 0) {
        out.append(answer.Body, 0, sent);
        if (!stream.WriteAll(out, stall)) return false;
    } else {
        if (!stream.WriteAll(out, stall)) return false;
        for (std::size_t offset = 0; offset < sent; offset += answer.PieceBytes) {
            if (offset > 0 && answer.PauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.PauseMs));
            const std::size_t count = std::min(answer.PieceBytes, sent - offset);
            if (!stream.WriteAll(std::string_view(answer.Body).substr(offset, count), stall)) return false;
        }
    }
    if (sent < answer.Body.size()) {
        stream.Drop();  // the announced length is never reached
        return false;
    }
    return keepAlive;
}

bool ExpectsContinue(const RequestHead& head) {
    for (const auto& [name, value] : head.Headers) {
        if (name.size() != 6) continue;
        std::string lowerName(name), lowerValue(value);
        std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::transform(lowerValue.begin(), lowerValue.end(), lowerValue.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lowerName == "expect" && lowerValue == "100-continue") return true;
    }
    return false;
}

}  // namespace

void ServeHttp1(TlsStream& stream, const ConnectionServices& services, std::uint64_t connection) {
    const ConnectionLimits& limits = services.Limits;
    const std::chrono::milliseconds stall = std::chrono::seconds(limits.StallTimeoutSeconds);
    auto refuse = [&](int status) { Refuse(stream, status, stall); };
    UploadHold upload(services.Uploads);
    std::string in;
    char buffer[16 * 1024];
    Clock::time_point deadline;  // of the request being read
    auto readMore = [&](Clock::time_point until) {
        long count = stream.ReadSome(buffer, sizeof buffer, until);
        if (count <= 0) return false;
        in.append(buffer, static_cast<std::size_t>(count));
        return true;
    };
    // The request's time starts with its first byte; before that the connection is idle.
    auto begin = [&] {
        deadline = Clock::now() + std::chrono::seconds(limits.RequestTimeoutSeconds);
        services.Table.SetState(connection, ConnectionState::Receiving);
    };
    for (;;) {
        services.Table.SetState(connection, ConnectionState::Idle);
        if (in.empty()) {
            if (!readMore(Clock::now() + std::chrono::seconds(limits.KeepAliveTimeoutSeconds))) return;
        }
        begin();
        RequestHead head;
        std::size_t headBytes = 0;
        for (;;) {
            ParseStatus status = Http1Parser::ParseHead(in, head, headBytes);
            if (status == ParseStatus::Complete) break;
            if (status == ParseStatus::Bad) return refuse(400);
            if (status == ParseStatus::TooLarge) return refuse(431);
            if (!readMore(deadline)) return Clock::now() >= deadline ? refuse(408) : void();
        }
        in.erase(0, headBytes);

        WireRequest request;
        request.Protocol = head.Version;
        request.Connection = connection;
        const BodyFraming framing = Http1Parser::FramingOf(head);
        if (framing.Type == BodyFraming::Kind::Bad) return refuse(400);
        if (framing.Type == BodyFraming::Kind::Length && framing.Length > limits.MaxBodyBytes) return refuse(413);
        // An announced length is held from the start, a chunked body as it grows.
        if (framing.Type == BodyFraming::Kind::Length && !upload.GrowTo(framing.Length)) return refuse(503);
        const bool hasBody = framing.Type == BodyFraming::Kind::Chunked ||
                             (framing.Type == BodyFraming::Kind::Length && framing.Length > 0);
        if (hasBody && in.empty() && ExpectsContinue(head) && !stream.WriteAll("HTTP/1.1 100 Continue\r\n\r\n", stall))
            return;
        if (framing.Type == BodyFraming::Kind::Length) {
            while (in.size() < framing.Length)
                if (!readMore(deadline)) return Clock::now() >= deadline ? refuse(408) : void();
            request.Body = in.substr(0, framing.Length);
            in.erase(0, framing.Length);
        } else if (framing.Type == BodyFraming::Kind::Chunked) {
            for (;;) {
                std::size_t consumed = 0;
                ParseStatus status = Http1Parser::DecodeChunked(in, limits.MaxBodyBytes, request.Body, consumed);
                if (status == ParseStatus::Complete) {
                    in.erase(0, consumed);
                    break;
                }
                if (status == ParseStatus::Bad) return refuse(400);
                if (status == ParseStatus::TooLarge) return refuse(413);
                if (!upload.GrowTo(in.size())) return refuse(503);
                if (!readMore(deadline)) return Clock::now() >= deadline ? refuse(408) : void();
            }
        }
        upload.Release();
        services.Table.SetState(connection, ConnectionState::Working);
        const bool keepAlive = Http1Parser::KeepsAlive(head);
        const bool headOnly = head.Method == "HEAD";
        request.Method = std::move(head.Method);
        request.Target = std::move(head.Target);
        request.Headers = std::move(head.Headers);
        WireAnswer answer = services.Handler(request);
        if (!Send(stream, answer, headOnly, keepAlive, stall)) return;
    }
}

}  // namespace Tessel::Vela::LocalCloud
