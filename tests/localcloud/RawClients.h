// Clients for the hostile-client tests, which send what no well-behaved library would: bytes one at
// a time, connections that never speak, HTTP/2 streams that never end or are reset at once. Over
// TLS they verify the server against its CA. Blocking and single-threaded; one object per
// connection.
#pragma once

#include <nghttp2/nghttp2.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Vela::LocalCloud::Testing {

using namespace std::chrono_literals;

// A TCP connection to 127.0.0.1:port that sends only what it is told to.
class RawTcp {
public:
    explicit RawTcp(int port);
    ~RawTcp();
    RawTcp(const RawTcp&) = delete;
    RawTcp& operator=(const RawTcp&) = delete;

    bool Connected() const { return fd >= 0; }
    int Fd() const { return fd; }
    bool Send(const std::string& bytes);
    // Whether the server ends the connection (end of stream or reset) within `wait`.
    bool ClosedWithin(std::chrono::milliseconds wait);

private:
    int fd = -1;
};

// A verified TLS connection offering one ALPN protocol ("h2" or "http/1.1").
class RawTls {
public:
    RawTls(int port, const std::filesystem::path& caFile, const std::string& protocol);
    ~RawTls();
    RawTls(const RawTls&) = delete;
    RawTls& operator=(const RawTls&) = delete;

    bool Ready() const { return ssl != nullptr; }
    // One SSL_write: the bytes travel in one TLS record when they fit in one.
    bool Write(const std::string& bytes);
    // What arrives within `wait`; `ended` tells that the server closed the connection.
    std::string Read(std::chrono::milliseconds wait, bool& ended);
    // Reads until the server closes the connection, for at most `wait`; everything read.
    std::string ReadUntilClosed(std::chrono::milliseconds wait, bool& closed);

private:
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    int fd = -1;
};

// An HTTP/2 client session over RawTls, driven by hand.
class H2Client {
public:
    H2Client(int port, const std::filesystem::path& caFile);
    ~H2Client();
    H2Client(const H2Client&) = delete;
    H2Client& operator=(const H2Client&) = delete;

    struct Answer {
        int Status = 0;
        std::string Body;
        bool Closed = false;     // the stream ended
        uint32_t ResetCode = 0;  // RST_STREAM code, when the server reset it
    };

    bool Ready() const { return tls.Ready() && session != nullptr; }
    // Queues a request; `endStream` false leaves the request open (no END_STREAM) and `body` then is
    // sent without END_STREAM as well.
    int32_t Submit(const std::string& method, const std::string& authority, const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& headers = {}, const std::string& body = {},
                   bool endStream = true);
    void Reset(int32_t stream);
    // Takes what the session has to send into the outgoing bytes, sending nothing yet.
    bool Queue();
    // Sends the outgoing bytes (after queuing the session's) in one write; false when the connection failed.
    bool Flush();
    // Reads and answers frames until `done` holds or the connection ends or `wait` passes; returns `done()`.
    template <class Done> bool PumpUntil(Done done, std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!done()) {
            if (closed || std::chrono::steady_clock::now() >= end) return done();
            PumpOnce(50ms);
        }
        return true;
    }

    const Answer& Of(int32_t stream) { return answers[stream]; }
    bool GoneAway() const { return goneAway; }
    uint32_t GoAwayCode() const { return goAwayCode; }
    bool ConnectionClosed() const { return closed; }

private:
    void PumpOnce(std::chrono::milliseconds wait);
    static int OnHeader(nghttp2_session*, const nghttp2_frame*, const uint8_t*, size_t, const uint8_t*, size_t, uint8_t,
                        void*);
    static int OnData(nghttp2_session*, uint8_t, int32_t, const uint8_t*, size_t, void*);
    static int OnFrame(nghttp2_session*, const nghttp2_frame*, void*);
    static int OnClose(nghttp2_session*, int32_t, uint32_t, void*);
    static ssize_t ReadBody(nghttp2_session*, int32_t, uint8_t*, size_t, uint32_t*, nghttp2_data_source*, void*);

    RawTls tls;
    nghttp2_session* session = nullptr;
    std::string outgoing;
    std::map<int32_t, Answer> answers;
    std::map<int32_t, std::pair<std::string, bool>> bodies;  // body left to send, END_STREAM after it
    bool goneAway = false;
    uint32_t goAwayCode = 0;
    bool closed = false;
};

}  // namespace Tessel::Vela::LocalCloud::Testing
