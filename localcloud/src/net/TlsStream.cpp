#include "net/TlsStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <climits>

namespace Tessel::Vela::LocalCloud {

long TlsStream::ReadSome(char* buffer, int capacity, int timeoutMs) {
    if (SSL_pending(ssl) == 0) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) <= 0) return 0;
    }
    int read = SSL_read(ssl, buffer, capacity);
    return read > 0 ? read : 0;
}

bool TlsStream::WriteAll(std::string_view data) {
    while (!data.empty()) {
        int chunk = data.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(data.size());
        int written = SSL_write(ssl, data.data(), chunk);
        if (written <= 0) return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void TlsStream::Drop() { ::shutdown(fd, SHUT_RDWR); }

}  // namespace Tessel::Vela::LocalCloud
