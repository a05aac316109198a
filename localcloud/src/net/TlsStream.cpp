#include "net/TlsStream.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace Tessel::Vela::LocalCloud {

TlsStream::TlsStream(int fd, SSL* ssl) : fd(fd), ssl(ssl) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    SSL_set_fd(ssl, fd);
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

bool TlsStream::Wait(int result, Clock::time_point deadline) {
    short events = 0;
    switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ: events = POLLIN; break;
    case SSL_ERROR_WANT_WRITE: events = POLLOUT; break;
    default: return false;
    }
    for (;;) {
        // Rounded up: a wait that ends early would look like time left, one that ends late does no harm.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0) return (waiting.revents & (POLLERR | POLLNVAL)) == 0 || (waiting.revents & events) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool TlsStream::WaitForBytes(Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool TlsStream::Handshake(Clock::time_point deadline) {
    for (;;) {
        ERR_clear_error();
        const int result = SSL_accept(ssl);
        if (result == 1) return true;
        if (!Wait(result, deadline)) return false;
    }
}

long TlsStream::ReadSome(char* buffer, int capacity, Clock::time_point deadline) {
    for (;;) {
        ERR_clear_error();
        const int read = SSL_read(ssl, buffer, capacity);
        if (read > 0) return read;
        if (!Wait(read, deadline)) return 0;
    }
}

bool TlsStream::WriteAll(std::string_view data, std::chrono::milliseconds stall) {
    while (!data.empty()) {
        const int chunk = data.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(data.size());
        ERR_clear_error();
        const int written = SSL_write(ssl, data.data(), chunk);
        if (written > 0) {
            data.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (!Wait(written, Clock::now() + stall)) return false;
    }
    return true;
}

void TlsStream::Drop() { ::shutdown(fd, SHUT_RDWR); }

}  // namespace Tessel::Vela::LocalCloud
