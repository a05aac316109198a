#include "RawClients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace Tessel::Vela::LocalCloud::Testing {

namespace {

int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

RawTcp::RawTcp(int port) : fd(Connect(port)) {}

RawTcp::~RawTcp() {
    if (fd >= 0) ::close(fd);
}

bool RawTcp::Send(const std::string& bytes) {
    return fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool RawTcp::ClosedWithin(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

RawTls::RawTls(int port, const std::filesystem::path& caFile, const std::string& protocol) {
    fd = Connect(port);
    if (fd < 0) return;
    context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    const std::string alpn = std::string(1, static_cast<char>(protocol.size())) + protocol;
    SSL_CTX_set_alpn_protos(context, reinterpret_cast<const unsigned char*>(alpn.data()),
                            static_cast<unsigned>(alpn.size()));
    SSL* made = SSL_new(context);
    SSL_set_fd(made, fd);
    SSL_set_tlsext_host_name(made, "account.vela.example");
    SSL_set1_host(made, "account.vela.example");
    if (SSL_connect(made) != 1) {
        SSL_free(made);
        return;
    }
    ssl = made;
}

RawTls::~RawTls() {
    if (ssl != nullptr) SSL_free(ssl);
    if (context != nullptr) SSL_CTX_free(context);
    if (fd >= 0) ::close(fd);
}

bool RawTls::Write(const std::string& bytes) {
    return ssl != nullptr && !bytes.empty() && SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

std::string RawTls::Read(std::chrono::milliseconds wait, bool& ended) {
    std::string got;
    ended = false;
    if (ssl == nullptr) {
        ended = true;
        return got;
    }
    if (SSL_pending(ssl) == 0) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(wait.count())) <= 0) return got;
    }
    char buffer[16384];
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) {
        ended = true;
        return got;
    }
    got.append(buffer, static_cast<size_t>(n));
    return got;
}

std::string RawTls::ReadUntilClosed(std::chrono::milliseconds wait, bool& closed) {
    const auto end = std::chrono::steady_clock::now() + wait;
    std::string all;
    closed = false;
    while (!closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        all += Read(left, closed);
    }
    return all;
}

H2Client::H2Client(int port, const std::filesystem::path& caFile) : tls(port, caFile, "h2") {
    if (!tls.Ready()) return;
    nghttp2_session_callbacks* callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, &OnHeader);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &OnData);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &OnFrame);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &OnClose);
    // The library bounds what it sends by the fields' plain size; this client sends large lists.
    nghttp2_option* option = nullptr;
    nghttp2_option_new(&option);
    nghttp2_option_set_max_send_header_block_length(option, 64u << 20);
    nghttp2_session_client_new2(&session, callbacks, this, option);
    nghttp2_option_del(option);
    nghttp2_session_callbacks_del(callbacks);
    nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, nullptr, 0);
    Flush();
}

H2Client::~H2Client() {
    if (session != nullptr) nghttp2_session_del(session);
}

int32_t H2Client::Submit(const std::string& method, const std::string& authority, const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
                         bool endStream) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {":method", method}, {":scheme", "https"}, {":authority", authority}, {":path", path}};
    fields.insert(fields.end(), headers.begin(), headers.end());
    std::vector<nghttp2_nv> nva;
    for (auto& [name, value] : fields)
        nva.push_back({reinterpret_cast<uint8_t*>(name.data()), reinterpret_cast<uint8_t*>(value.data()), name.size(),
                       value.size(), NGHTTP2_NV_FLAG_NONE});
    if (body.empty() && endStream)
        return nghttp2_submit_request(session, nullptr, nva.data(), nva.size(), nullptr, this);
    if (body.empty()) {
        // HEADERS without END_STREAM and no DATA yet: the request stays open.
        return nghttp2_submit_headers(session, NGHTTP2_FLAG_NONE, -1, nullptr, nva.data(), nva.size(), this);
    }
    nghttp2_data_provider provider{};
    provider.read_callback = &ReadBody;
    const int32_t id = nghttp2_submit_request(session, nullptr, nva.data(), nva.size(), &provider, this);
    if (id > 0) bodies[id] = {body, endStream};
    return id;
}

void H2Client::Reset(int32_t stream) { nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, stream, NGHTTP2_CANCEL); }

bool H2Client::Queue() {
    for (;;) {
        const uint8_t* data = nullptr;
        const ssize_t n = nghttp2_session_mem_send(session, &data);
        if (n < 0) return false;
        if (n == 0) return true;
        outgoing.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    }
}

bool H2Client::Flush() {
    if (!Queue()) return false;
    std::string out;
    out.swap(outgoing);
    return out.empty() || tls.Write(out);
}

void H2Client::PumpOnce(std::chrono::milliseconds wait) {
    bool ended = false;
    const std::string got = tls.Read(wait, ended);
    if (!got.empty() && nghttp2_session_mem_recv(session, reinterpret_cast<const uint8_t*>(got.data()), got.size()) < 0)
        ended = true;
    if (!Flush()) ended = true;
    if (ended) closed = true;
}

int H2Client::OnHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name, size_t nameLength,
                       const uint8_t* value, size_t valueLength, uint8_t, void* user) {
    auto* self = static_cast<H2Client*>(user);
    if (std::string_view(reinterpret_cast<const char*>(name), nameLength) == ":status")
        self->answers[frame->hd.stream_id].Status =
            std::stoi(std::string(reinterpret_cast<const char*>(value), valueLength));
    return 0;
}

int H2Client::OnData(nghttp2_session*, uint8_t, int32_t stream, const uint8_t* data, size_t length, void* user) {
    static_cast<H2Client*>(user)->answers[stream].Body.append(reinterpret_cast<const char*>(data), length);
    return 0;
}

int H2Client::OnFrame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    auto* self = static_cast<H2Client*>(user);
    if (frame->hd.type == NGHTTP2_GOAWAY) {
        self->goneAway = true;
        self->goAwayCode = frame->goaway.error_code;
    }
    if (frame->hd.type == NGHTTP2_RST_STREAM)
        self->answers[frame->hd.stream_id].ResetCode = frame->rst_stream.error_code;
    return 0;
}

int H2Client::OnClose(nghttp2_session*, int32_t stream, uint32_t, void* user) {
    static_cast<H2Client*>(user)->answers[stream].Closed = true;
    return 0;
}

ssize_t H2Client::ReadBody(nghttp2_session*, int32_t stream, uint8_t* buffer, size_t length, uint32_t* flags,
                           nghttp2_data_source*, void* user) {
    auto* self = static_cast<H2Client*>(user);
    auto it = self->bodies.find(stream);
    if (it == self->bodies.end()) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    auto& [rest, endStream] = it->second;
    if (rest.empty()) {
        if (!endStream) return NGHTTP2_ERR_DEFERRED;  // the request stays open for ever
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    const size_t count = std::min(length, rest.size());
    std::memcpy(buffer, rest.data(), count);
    rest.erase(0, count);
    if (rest.empty() && endStream) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(count);
}

}  // namespace Tessel::Vela::LocalCloud::Testing
