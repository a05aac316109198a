#include "net/HttpConnections.h"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace Tessel::Vela::LocalCloud {

namespace {

using Clock = ProtocolClock;

// Stop taking frames from the session while this much output waits for the socket.
constexpr std::size_t MaxPendingOutput = 256 * 1024;
// Flow-control windows offered to the client: uploads (localization frames) need no round trip
// for window updates.
constexpr int32_t StreamWindow = 1 << 20;
constexpr int32_t ConnectionWindow = 16 << 20;

struct Stream {
    WireRequest Request;
    Clock::time_point Deadline;  // the whole request must have arrived by then
    std::size_t HeaderBytes = 0;
    std::size_t HeaderFields = 0;
    bool HeadersTooLarge = false;
    bool Refused = false;     // answered before its request was complete (a limit, the deadline)
    bool Dispatched = false;  // handed to a worker, or answered
    bool HeadOnly = false;
    // Set when the stream closes, so that a worker that has not begun its request skips it (made
    // only for a request that goes to a worker).
    std::shared_ptr<std::atomic<bool>> Closed;
    WireAnswer Answer;
    std::size_t Offset = 0;       // body bytes handed to the session
    Clock::time_point NextPiece;  // timed pieces: when the next may go
    bool Deferred = false;        // waits for NextPiece
    bool Answering = false;       // its answer has been submitted
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class Http2Session final : public ConnectionProtocol {
public:
    Http2Session(ConnectionLink& link, const ConnectionServices& services, std::uint64_t connection)
        : link(link), services(services), limits(services.Limits), connection(connection), upload(services.Uploads) {
        nghttp2_session_callbacks* callbacks = nullptr;
        if (nghttp2_session_callbacks_new(&callbacks) != 0) throw std::bad_alloc();
        nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &OnBeginHeaders);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, &OnHeader);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &OnDataChunk);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &OnFrame);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &OnStreamClose);
        nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, &OnFrameSent);
        const int made = nghttp2_session_server_new(&session, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) throw std::bad_alloc();
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, limits.MaxConcurrentStreams},
            {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<uint32_t>(StreamWindow)},
            {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<uint32_t>(limits.MaxHeaderBytes)},
        };
        nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, ConnectionWindow);
        lastActivity = Clock::now();
    }

    ~Http2Session() override {
        for (auto& [id, s] : streams)
            if (s->Closed) s->Closed->store(true);
        nghttp2_session_del(session);
    }

    void Received(const char* data, std::size_t size) override {
        if (ended) return;
        if (nghttp2_session_mem_recv(session, reinterpret_cast<const uint8_t*>(data), size) < 0)
            return Finish(ConnectionEnd::Abort);
        // Requests complete in what was read go to the workers only now, so that a stream the
        // client reset in the same bytes never reaches one.
        DispatchReady();
    }

    void InputEnded() override { Finish(ConnectionEnd::Abort); }

    void Answered(std::uint64_t tag, std::optional<WireAnswer> answer) override {
        --running;
        if (ended) return;
        const auto id = static_cast<int32_t>(tag);
        if (answer)
            Answer(id, std::move(*answer));
        else if (Find(id) != nullptr)  // the handler failed
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
    }

    void Advance(Clock::time_point now) override {
        if (ended) return;
        RefuseLate(now);
        ResumeDuePieces(now);
        if (!Produce()) return Finish(ConnectionEnd::Abort);
        if (nghttp2_session_want_read(session) == 0 && nghttp2_session_want_write(session) == 0)
            return Finish(ConnectionEnd::Graceful);
        if (streams.empty() && running == 0 && now >= lastActivity + KeepAlive()) {
            nghttp2_session_terminate_session(session, NGHTTP2_NO_ERROR);
            Produce();
            Finish(ConnectionEnd::Graceful);
        }
    }

    bool WantsInput() const override { return !ended && link.OutputWaiting() < MaxPendingOutput; }

    std::optional<Clock::time_point> NextDue() const override {
        if (ended) return std::nullopt;
        std::optional<Clock::time_point> due;
        auto sooner = [&](Clock::time_point when) {
            if (!due || when < *due) due = when;
        };
        if (streams.empty() && running == 0) sooner(lastActivity + KeepAlive());
        for (const auto& [id, s] : streams) {
            if (s->Deferred) sooner(s->NextPiece);
            if (!s->Dispatched) sooner(s->Deadline);
        }
        return due;
    }

    ConnectionState State() const override {
        if (running > 0 || answering > 0) return ConnectionState::Working;
        return streams.empty() ? ConnectionState::Idle : ConnectionState::Receiving;
    }

private:
    std::chrono::seconds KeepAlive() const { return std::chrono::seconds(limits.KeepAliveTimeoutSeconds); }

    void Finish(ConnectionEnd how) {
        if (ended) return;
        ended = true;
        link.End(how);
    }

    // Takes what the session has to send into the connection's output; false on a session error.
    bool Produce() {
        std::string& out = link.Output();
        while (link.OutputWaiting() < MaxPendingOutput) {
            const uint8_t* data = nullptr;
            const ssize_t length = nghttp2_session_mem_send(session, &data);
            if (length < 0) return false;
            if (length == 0) break;
            out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        }
        return true;
    }

    Stream* Find(int32_t id) {
        auto it = streams.find(id);
        return it == streams.end() ? nullptr : it->second.get();
    }

    // Answers a request that is not to reach a worker; the stream is done with it.
    void Refuse(int32_t id, Stream& s, int status) {
        s.Dispatched = true;
        s.Refused = true;
        ReleaseUpload(s);
        WireAnswer refusal;
        refusal.Status = status;
        refusal.Headers = {{"content-type", "text/plain"}};
        refusal.Body = std::string(StatusReason(status)) + "\n";
        Answer(id, std::move(refusal));
    }

    void DispatchReady() {
        std::vector<int32_t> ids;
        ids.swap(ready);
        for (int32_t id : ids)
            if (Stream* s = Find(id); s != nullptr && !s->Dispatched) Dispatch(id, *s);
    }

    void Dispatch(int32_t id, Stream& s) {
        ReleaseUpload(s);
        s.Dispatched = true;
        s.HeadOnly = s.Request.Method == "HEAD";
        if (services.AnswersAtOnce && services.AnswersAtOnce(s.Request)) {
            Answer(id, services.Handler(s.Request));
            return;
        }
        ++running;
        s.Closed = std::make_shared<std::atomic<bool>>(false);
        link.RunOnWorker(std::move(s.Request), s.Closed, static_cast<std::uint64_t>(id));
    }

    // Requests that did not arrive whole in time are answered 408 and their streams end.
    void RefuseLate(Clock::time_point now) {
        std::vector<int32_t> late;
        for (const auto& [id, s] : streams)
            if (!s->Dispatched && s->Deadline <= now) late.push_back(id);
        for (int32_t id : late)
            if (Stream* s = Find(id)) Refuse(id, *s, 408);
    }

    // The streams' unfinished bodies are held against the connection's and the server's bounds.
    bool HoldUpload(std::size_t length) {
        if (upload.Held() + length > limits.MaxUploadBytesPerConnection) return false;
        return upload.GrowTo(upload.Held() + length);
    }
    void ReleaseUpload(const Stream& s) { upload.ShrinkBy(s.Request.Body.size()); }

    void Answer(int32_t id, WireAnswer answer) {
        Stream* s = Find(id);
        if (s == nullptr) return;  // the client reset the stream meanwhile
        lastActivity = Clock::now();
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
        else
            s->Answering = true, ++answering;
    }

    void ResumeDuePieces(Clock::time_point now) {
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
        s->Deadline = Clock::now() + std::chrono::seconds(self->limits.RequestTimeoutSeconds);
        self->streams[frame->hd.stream_id] = std::move(s);
        return 0;
    }

    static int OnHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name, std::size_t nameLength,
                        const uint8_t* value, std::size_t valueLength, uint8_t, void* user) {
        if (frame->hd.type != NGHTTP2_HEADERS) return 0;
        auto* self = static_cast<Http2Session*>(user);
        Stream* s = self->Find(frame->hd.stream_id);
        if (s == nullptr || s->HeadersTooLarge) return 0;
        std::string_view key(reinterpret_cast<const char*>(name), nameLength);
        // The decoded list is bounded as HTTP/1's head is: a small block may refer to one large
        // indexed field many times.
        s->HeaderBytes += nameLength + valueLength;
        if (key.empty() || key.front() != ':') ++s->HeaderFields;
        if (s->HeaderBytes > self->limits.MaxHeaderBytes || s->HeaderFields > self->limits.MaxHeaderFields) {
            s->HeadersTooLarge = true;
            s->Request.Headers = {};
            s->Request.Target = {};
            return 0;
        }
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
        if (s == nullptr || s->Dispatched) return 0;
        if (s->Request.Body.size() + length > self->limits.MaxBodyBytes) {
            self->Refuse(id, *s, 413);
            std::string().swap(s->Request.Body);
            return 0;
        }
        if (!self->HoldUpload(length)) {
            // Past the connection's share: the client's own doing; past the server's: everyone's.
            const bool connectionFull = self->upload.Held() + length > self->limits.MaxUploadBytesPerConnection;
            self->Refuse(id, *s, connectionFull ? 413 : 503);
            std::string().swap(s->Request.Body);
            return 0;
        }
        s->Request.Body.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }

    static int OnFrame(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
        auto* self = static_cast<Http2Session*>(user);
        self->lastActivity = Clock::now();
        if (frame->hd.type == NGHTTP2_RST_STREAM && ++self->resets > self->limits.MaxResetsPerConnection) {
            nghttp2_session_terminate_session(session, NGHTTP2_ENHANCE_YOUR_CALM);
            return 0;
        }
        if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
        Stream* s = self->Find(frame->hd.stream_id);
        if (s == nullptr || s->Dispatched) return 0;
        if (s->HeadersTooLarge) {
            self->Refuse(frame->hd.stream_id, *s, 431);
            return 0;
        }
        if ((frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0) self->ready.push_back(frame->hd.stream_id);
        return 0;
    }

    // A refusal ends the stream once it is sent: the rest of the request is not wanted.
    static int OnFrameSent(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
        if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0)
            return 0;
        Stream* s = static_cast<Http2Session*>(user)->Find(frame->hd.stream_id);
        if (s != nullptr && s->Refused)
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, frame->hd.stream_id, NGHTTP2_NO_ERROR);
        return 0;
    }

    static int OnStreamClose(nghttp2_session*, int32_t id, uint32_t, void* user) {
        auto* self = static_cast<Http2Session*>(user);
        auto it = self->streams.find(id);
        if (it == self->streams.end()) return 0;
        if (it->second->Closed) it->second->Closed->store(true);
        if (!it->second->Dispatched) self->ReleaseUpload(*it->second);
        if (it->second->Answering) --self->answering;
        self->streams.erase(it);
        return 0;
    }

    ConnectionLink& link;
    const ConnectionServices& services;
    const ConnectionLimits& limits;
    std::uint64_t connection;
    UploadHold upload;  // body bytes of this connection's streams still arriving, held from the server's budget
    nghttp2_session* session = nullptr;
    std::unordered_map<int32_t, std::unique_ptr<Stream>> streams;
    std::vector<int32_t> ready;  // streams whose request arrived whole in the bytes being read
    std::size_t running = 0;     // requests on the workers
    std::size_t answering = 0;   // streams whose answer is being sent
    unsigned resets = 0;         // RST_STREAM frames from the client
    bool ended = false;
    Clock::time_point lastActivity;  // last whole frame received or answer begun
};

}  // namespace

std::unique_ptr<ConnectionProtocol> MakeHttp2(ConnectionLink& link, const ConnectionServices& services,
                                              std::uint64_t connection) {
    return std::make_unique<Http2Session>(link, services, connection);
}

}  // namespace Tessel::Vela::LocalCloud
