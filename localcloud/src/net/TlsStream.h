// One accepted TLS connection: the socket (non-blocking from the start) and its OpenSSL session.
// Every call returns at once: what it could not finish waits for the socket to be ready again,
// which the connection's event loop reports. Owned and used by one loop thread; the connection
// table may shut the socket from another thread to end the connection (the loop then sees it end).
#pragma once

#include <openssl/ssl.h>

#include <cstddef>

namespace Tessel::Vela::LocalCloud {

enum class TlsProgress {
    Done,    // the call did what it was asked (or some of it: see the count)
    Again,   // nothing more now; wait for the socket
    Failed,  // the connection ended: the client closed it, a TLS error, or the socket was shut
};

class TlsStream {
public:
    TlsStream(int fd, SSL* ssl);
    ~TlsStream() { SSL_free(ssl); }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    int Fd() const { return fd; }
    SSL* Ssl() const { return ssl; }

    // One step of the TLS handshake.
    TlsProgress Handshake();
    // Reads what is there into `buffer`; `count` is the bytes read (0 unless Done).
    TlsProgress Read(char* buffer, int capacity, int& count);
    // Writes what the socket takes of `data`; `count` is the bytes taken (0 unless Done).
    TlsProgress Write(const char* data, std::size_t size, int& count);
    // Sends close_notify if the socket takes it now; the client's own is not awaited.
    void Close();
    // Ends the connection at once, without an answer (the socket is shut; the owner closes it).
    void Drop();

private:
    TlsProgress Outcome(int result) const;

    int fd;
    SSL* ssl;
};

}  // namespace Tessel::Vela::LocalCloud
