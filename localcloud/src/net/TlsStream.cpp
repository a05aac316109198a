#include "net/TlsStream.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <climits>

namespace Tessel::Vela::LocalCloud {

TlsStream::TlsStream(int fd, SSL* ssl) : fd(fd), ssl(ssl) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    SSL_set_fd(ssl, fd);
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

namespace {

// SSL_get_error reads this thread's error queue, which must hold nothing of earlier calls. Only a
// call that failed leaves something there (cleared after it), so the common case only looks.
void ClearStaleErrors() {
    if (ERR_peek_error() != 0) ERR_clear_error();
}

}  // namespace

TlsProgress TlsStream::Outcome(int result) const {
    const int error = SSL_get_error(ssl, result);
    ERR_clear_error();  // what the failed call queued is not left for the next
    switch (error) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: return TlsProgress::Again;
    default: return TlsProgress::Failed;
    }
}

TlsProgress TlsStream::Handshake() {
    ERR_clear_error();
    const int result = SSL_accept(ssl);
    return result == 1 ? TlsProgress::Done : Outcome(result);
}

TlsProgress TlsStream::Read(char* buffer, int capacity, int& count) {
    ClearStaleErrors();
    count = SSL_read(ssl, buffer, capacity);
    if (count > 0) return TlsProgress::Done;
    const TlsProgress outcome = Outcome(count);
    count = 0;
    return outcome;
}

TlsProgress TlsStream::Write(const char* data, std::size_t size, int& count) {
    ClearStaleErrors();
    count = SSL_write(ssl, data, size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size));
    if (count > 0) return TlsProgress::Done;
    const TlsProgress outcome = Outcome(count);
    count = 0;
    return outcome;
}

void TlsStream::Close() {
    ERR_clear_error();
    SSL_shutdown(ssl);
    ERR_clear_error();
}

void TlsStream::Drop() { ::shutdown(fd, SHUT_RDWR); }

}  // namespace Tessel::Vela::LocalCloud
