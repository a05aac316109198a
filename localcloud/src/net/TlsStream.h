// One accepted TLS connection: the socket and its OpenSSL session, with the two ways the server's
// connections use them. HTTP/1.1 reads and writes blocking (reads wait at most a given time);
// HTTP/2 switches the socket to non-blocking and drives SSL_read/SSL_write from its own poll loop.
// Owned and used by one connection thread; the server may shut the socket from another thread to
// end the connection (a blocked read or poll then returns).
#pragma once

#include <openssl/ssl.h>

#include <string_view>

namespace Tessel::Vela::LocalCloud {

class TlsStream {
public:
    TlsStream(int fd, SSL* ssl) : fd(fd), ssl(ssl) {}
    ~TlsStream() { SSL_free(ssl); }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    int Fd() const { return fd; }
    SSL* Ssl() const { return ssl; }

    // Blocking mode: reads what is there, waiting at most `timeoutMs` for the first byte. Returns the
    // bytes read, 0 on timeout, end of stream or error.
    long ReadSome(char* buffer, int capacity, int timeoutMs);
    // Blocking mode: writes all of `data`; false when the connection failed.
    bool WriteAll(std::string_view data);
    // Ends the connection at once, without an answer (the socket is shut; the owner closes it).
    void Drop();

private:
    int fd;
    SSL* ssl;
};

}  // namespace Tessel::Vela::LocalCloud
