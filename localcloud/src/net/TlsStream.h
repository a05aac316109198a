// One accepted TLS connection: the socket (non-blocking from the start) and its OpenSSL session.
// HTTP/1.1 reads and writes through the calls below, each bounded in time; HTTP/2 drives
// SSL_read/SSL_write from its own poll loop. Owned and used by one connection thread; the server may
// shut the socket from another thread to end the connection (a waiting call then returns).
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

class TlsStream {
public:
    using Clock = std::chrono::steady_clock;

    TlsStream(int fd, SSL* ssl);
    ~TlsStream() { SSL_free(ssl); }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    int Fd() const { return fd; }
    SSL* Ssl() const { return ssl; }

    // Waits until the client has sent something, at most until `deadline`; false when it has not.
    bool WaitForBytes(Clock::time_point deadline);
    // The whole TLS handshake must end by `deadline`, however slowly the client sends.
    bool Handshake(Clock::time_point deadline);
    // Reads what is there, waiting until `deadline` at most (also for the rest of a TLS record).
    // Returns the bytes read, 0 on timeout, end of stream or error.
    long ReadSome(char* buffer, int capacity, Clock::time_point deadline);
    // Writes all of `data`; the client must take some of it within `stall` each time. False when
    // the connection failed or stalled.
    bool WriteAll(std::string_view data, std::chrono::milliseconds stall);
    // Ends the connection at once, without an answer (the socket is shut; the owner closes it).
    void Drop();

private:
    // Waits for what OpenSSL asked for after `result`; false when it failed or time ran out.
    bool Wait(int result, Clock::time_point deadline);

    int fd;
    SSL* ssl;
};

}  // namespace Tessel::Vela::LocalCloud
