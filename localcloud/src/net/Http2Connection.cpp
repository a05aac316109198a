#include "net/HttpConnections.h"

#include <fcntl.h>
#include <nghttp2/nghttp2.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tessel::Vela::LocalCloud {

namespace {

using Clock = std::chrono::steady_clock;

// Stop taking frames from the session while this much output waits for the socket.
constexpr std::size_t MaxPendingOutput = 256 * 1024;
// Flow-control windows offered to the client: uploads (localization frames) need no round trip
// for window updates.
constexpr int32_t StreamWindow = 1 << 20;
constexpr int32_t ConnectionWindow = 16 << 20;

struct Completion {
    int32_t StreamId;
    WireAnswer Answer;
};

// Answers finished by request workers, handed back to the connection's thread. Shared with the
// workers, so that an answer finished after the connection ended has somewhere to go.
class CompletionQueue {
public:
    CompletionQueue() : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (wakeFd < 0) throw std::runtime_error("eventfd failed");
    }
    ~CompletionQueue() { ::close(wakeFd); }
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    int Fd() const { return wakeFd; }

    void Post(Completion completion) {
        {
            std::lock_guard guard(lock);
            items.push_back(std::move(completion));
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    std::vector<Completion> Take() {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t read = ::read(wakeFd, &count, sizeof count);
        std::lock_guard guard(lock);
        std::vector<Completion> taken;
        taken.swap(items);
        return taken;
    }

private:
    int wakeFd;
    std::mutex lock;
    std::vector<Completion> items;
};

struct Stream {
    WireRequest Request;
    bool BodyTooLarge = false;
    bool HeadOnly = false;
    WireAnswer Answer;
    std::size_t Offset = 0;       // body bytes handed to the session
    Clock::time_point NextPiece;  // timed pieces: when the next may go
    bool Deferred = false;        // waits for NextPiece
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class Http2Session {
public:
    Http2Session(TlsStream& stream, const WireHandler& handler, ElasticTaskQueue& workers,
                 const ConnectionLimits& limits, std::uint64_t connection)
        : stream(stream),
          handler(handler),
          workers(workers),
          limits(limits),
          connection(connection),
          completions(std::make_shared<CompletionQueue>()) {}

    ~Http2Session() { nghttp2_session_del(session); }

    void Serve() {
        nghttp2_session_callbacks* callbacks = nullptr;
        if (nghttp2_session_callbacks_new(&callbacks) != 0) return;
        nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &OnBeginHeaders);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, &OnHeader);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &OnDataChunk);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &OnFrame);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &OnStreamClose);
        int made = nghttp2_session_server_new(&session, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) return;
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, limits.MaxConcurrentStreams},
            {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<uint32_t>(StreamWindow)},
        };
        nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, ConnectionWindow);

        const int fd = stream.Fd();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        SSL_set_mode(stream.Ssl(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        Clock::time_point lastActivity = Clock::now();
        for (;;) {
            bool ended = false;
            if (out.size() - outOffset < MaxPendingOutput) {
                int read = ReadAvailable(ended);
                if (read < 0) return;
                if (read > 0) lastActivity = Clock::now();
            }
            for (auto& completion : completions->Take()) {
                --running;
                Answer(completion.StreamId, std::move(completion.Answer));
            }
            ResumeDuePieces();
            if (!Flush()) return;
            if (ended) return;
            if (nghttp2_session_want_read(session) == 0 && nghttp2_session_want_write(session) == 0 &&
                outOffset == out.size())
                return;

            int timeoutMs = -1;
            if (streams.empty() && running == 0) {
                auto idle = Clock::now() - lastActivity;
                auto left = std::chrono::seconds(limits.KeepAliveTimeoutSeconds) - idle;
                if (left <= Clock::duration::zero()) {
                    nghttp2_session_terminate_session(session, NGHTTP2_NO_ERROR);
                    Flush();
                    return;
                }
                timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
            }
            if (auto due = NextDue()) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count() + 1;
                timeoutMs = timeoutMs < 0 ? static_cast<int>(std::max<int64_t>(wait, 0))
                                          : std::min(timeoutMs, static_cast<int>(std::max<int64_t>(wait, 0)));
            }
            pollfd waiting[2] = {{fd, POLLIN, 0}, {completions->Fd(), POLLIN, 0}};
            if (outOffset < out.size()) waiting[0].events |= POLLOUT;
            if (out.size() - outOffset >= MaxPendingOutput) waiting[0].events &= ~POLLIN;
            // Bytes OpenSSL already decrypted are not visible to poll.
            if (SSL_pending(stream.Ssl()) > 0) timeoutMs = 0;
            if (::poll(waiting, 2, timeoutMs) < 0 && errno != EINTR) return;
        }
    }

private:
    // Reads and feeds everything the socket has. Returns the bytes read, -1 on a protocol error;
    // `ended` tells that the client closed the connection or it failed.
    int ReadAvailable(bool& ended) {
        int total = 0;
        unsigned char buffer[16 * 1024];
        for (;;) {
            ERR_clear_error();
            int read = SSL_read(stream.Ssl(), buffer, sizeof buffer);
            if (read > 0) {
                total += read;
                if (nghttp2_session_mem_recv(session, buffer, static_cast<std::size_t>(read)) < 0) return -1;
                if (out.size() - outOffset >= MaxPendingOutput) return total;
                continue;
            }
            int error = SSL_get_error(stream.Ssl(), read);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ended = true;
            return total;
        }
    }

    // Writes what the session has to send; false when the connection failed.
    bool Flush() {
        for (;;) {
            if (outOffset == out.size()) {
                out.clear();
                outOffset = 0;
                while (out.size() < MaxPendingOutput) {
                    const uint8_t* data = nullptr;
                    ssize_t length = nghttp2_session_mem_send(session, &data);
                    if (length < 0) return false;
                    if (length == 0) break;
                    out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
                }
                if (out.empty()) return true;
            }
            ERR_clear_error();
            int written = SSL_write(stream.Ssl(), out.data() + outOffset, static_cast<int>(out.size() - outOffset));
            if (written > 0) {
                outOffset += static_cast<std::size_t>(written);
                continue;
            }
            int error = SSL_get_error(stream.Ssl(), written);
            return error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ;
        }
    }

    Stream* Find(int32_t id) {
        auto it = streams.find(id);
        return it == streams.end() ? nullptr : it->second.get();
    }

    void Dispatch(int32_t id, Stream& s) {
        if (s.BodyTooLarge) {
            WireAnswer tooLarge;
            tooLarge.Status = 413;
            tooLarge.Headers = {{"content-type", "text/plain"}};
            tooLarge.Body = "Payload Too Large\n";
            Answer(id, std::move(tooLarge));
            return;
        }
        s.HeadOnly = s.Request.Method == "HEAD";
        ++running;
        workers.enqueue([handler = &handler, completions = completions, id, request = std::move(s.Request)] {
            completions->Post({id, (*handler)(request)});
        });
    }

    void Answer(int32_t id, WireAnswer answer) {
        Stream* s = Find(id);
        if (s == nullptr) return;  // the client reset the stream meanwhile
        if (answer.DropBeforeAnswer) {
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
            return;
        }
        s->Answer = std::move(answer);
        std::vector<std::pair<std::string, std::string>> fields;
        fields.emplace_back(":status", std::to_string(s->Answer.Status));
        for (const auto& [name, value] : s->Answer.Headers) fields.emplace_back(Lower(name), value);
        fields.emplace_back("content-length", std::to_string(s->Answer.Body.size()));
        std::vector<nghttp2_nv> nva;
        for (auto& [name, value] : fields) {
            nva.push_back({reinterpret_cast<uint8_t*>(name.data()), reinterpret_cast<uint8_t*>(value.data()),
                           name.size(), value.size(), NGHTTP2_NV_FLAG_NONE});
        }
        nghttp2_data_provider provider{};
        provider.source.ptr = s;
        provider.read_callback = &ReadBody;
        const bool noBody = s->HeadOnly || s->Answer.Body.empty();
        if (nghttp2_submit_response(session, id, nva.data(), nva.size(), noBody ? nullptr : &provider) != 0)
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
    }

    std::optional<Clock::time_point> NextDue() const {
        std::optional<Clock::time_point> due;
        for (const auto& [id, s] : streams)
            if (s->Deferred && (!due || s->NextPiece < *due)) due = s->NextPiece;
        return due;
    }

    void ResumeDuePieces() {
        const auto now = Clock::now();
        for (auto& [id, s] : streams) {
            if (!s->Deferred || s->NextPiece > now) continue;
            s->Deferred = false;
            nghttp2_session_resume_data(session, id);
        }
    }

    static ssize_t ReadBody(nghttp2_session*, int32_t, uint8_t* buffer, std::size_t length, uint32_t* flags,
                            nghttp2_data_source* source, void*) {
        auto* s = static_cast<Stream*>(source->ptr);
        const WireAnswer& answer = s->Answer;
        const std::size_t limit = std::min(answer.CutAfterBytes, answer.Body.size());
        if (s->Offset >= limit) {
            if (limit < answer.Body.size()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;  // cut: RST_STREAM
            *flags |= NGHTTP2_DATA_FLAG_EOF;
            return 0;
        }
        if (answer.PieceBytes > 0 && s->Offset > 0 && Clock::now() < s->NextPiece) {
            s->Deferred = true;
            return NGHTTP2_ERR_DEFERRED;
        }
        std::size_t count = std::min(length, limit - s->Offset);
        if (answer.PieceBytes > 0) {
            count = std::min(count, answer.PieceBytes);
            s->NextPiece = Clock::now() + std::chrono::milliseconds(answer.PauseMs);
        }
        std::memcpy(buffer, answer.Body.data() + s->Offset, count);
        s->Offset += count;
        if (s->Offset == answer.Body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
        return static_cast<ssize_t>(count);
    }

    static int OnBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* user) {
        if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
        auto* self = static_cast<Http2Session*>(user);
        auto s = std::make_unique<Stream>();
        s->Request.Protocol = "HTTP/2";
        s->Request.Connection = self->connection;
        self->streams[frame->hd.stream_id] = std::move(s);
        return 0;
    }

    static int OnHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name, std::size_t nameLength,
                        const uint8_t* value, std::size_t valueLength, uint8_t, void* user) {
        if (frame->hd.type != NGHTTP2_HEADERS) return 0;
        Stream* s = static_cast<Http2Session*>(user)->Find(frame->hd.stream_id);
        if (s == nullptr) return 0;
        std::string_view key(reinterpret_cast<const char*>(name), nameLength);
        std::string text(reinterpret_cast<const char*>(value), valueLength);
        if (key == ":method") {
            s->Request.Method = std::move(text);
        } else if (key == ":path") {
            s->Request.Target = std::move(text);
        } else if (key == ":authority") {
            s->Request.Headers.insert(s->Request.Headers.begin(), {"host", std::move(text)});
        } else if (key.empty() || key.front() != ':') {
            s->Request.Headers.emplace_back(std::string(key), std::move(text));
        }
        return 0;
    }

    static int OnDataChunk(nghttp2_session*, uint8_t, int32_t id, const uint8_t* data, std::size_t length, void* user) {
        auto* self = static_cast<Http2Session*>(user);
        Stream* s = self->Find(id);
        if (s == nullptr || s->BodyTooLarge) return 0;
        if (s->Request.Body.size() + length > self->limits.MaxBodyBytes) {
            s->BodyTooLarge = true;
            std::string().swap(s->Request.Body);
            return 0;
        }
        s->Request.Body.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }

    static int OnFrame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
        if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0)
            return 0;
        auto* self = static_cast<Http2Session*>(user);
        if (Stream* s = self->Find(frame->hd.stream_id)) self->Dispatch(frame->hd.stream_id, *s);
        return 0;
    }

    static int OnStreamClose(nghttp2_session*, int32_t id, uint32_t, void* user) {
        static_cast<Http2Session*>(user)->streams.erase(id);
        return 0;
    }

    TlsStream& stream;
    const WireHandler& handler;
    ElasticTaskQueue& workers;
    ConnectionLimits limits;
    std::uint64_t connection;
    std::shared_ptr<CompletionQueue> completions;
    nghttp2_session* session = nullptr;
    std::unordered_map<int32_t, std::unique_ptr<Stream>> streams;
    std::size_t running = 0;  // requests on the workers
    std::string out;          // session output not yet taken by the socket
    std::size_t outOffset = 0;
};

}  // namespace

void ServeHttp2(TlsStream& stream, const WireHandler& handler, ElasticTaskQueue& requestWorkers,
                const ConnectionLimits& limits, std::uint64_t connection) {
    Http2Session(stream, handler, requestWorkers, limits, connection).Serve();
}

}  // namespace Tessel::Vela::LocalCloud
