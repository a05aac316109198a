#include "net/HttpConnections.h"
#include "net/SmallBlockCache.h"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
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

// A closed stream keeps its header fields' strings for the next request up to this many bytes.
constexpr std::size_t KeptHeaderBytes = 4 * 1024;

// One request and its answer. Streams are kept for reuse once closed, so that their strings and
// header lists keep their room for the next request of the connection.
struct Stream {
    int32_t Id = 0;
    std::size_t Slot = 0;  // place in the session's open streams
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
    // The answer's :status and content-length as text, for the session to copy.
    char StatusText[12] = {}, LengthText[24] = {};
    std::size_t StatusLength = 0, LengthLength = 0;
    // Header fields of this request so far: Request.Headers keeps the fields of earlier requests
    // (and their strings' room) past this count until the request is handed on.
    std::size_t FieldsUsed = 0;

    // Appends a header field to the request, into the strings of an earlier request's field where
    // one is kept.
    void AddField(std::string_view name, std::string_view value) {
        auto& fields = Request.Headers;
        if (FieldsUsed < fields.size()) {
            fields[FieldsUsed].first.assign(name);
            fields[FieldsUsed].second.assign(value);
        } else {
            fields.emplace_back(std::string(name), std::string(value));
        }
        ++FieldsUsed;
    }

    // Ready for another request; what it holds goes, the room of its strings stays (but for large bodies).
    void Clear() {
        Request.Method.clear();
        Request.Target.clear();
        // The fields' strings are kept for the next request, unless they were large.
        if (HeadersTooLarge || HeaderBytes > KeptHeaderBytes) NameValueList().swap(Request.Headers);
        FieldsUsed = 0;
        if (Request.Body.capacity() > 64 * 1024) std::string().swap(Request.Body);
        Request.Body.clear();
        HeaderBytes = HeaderFields = 0;
        HeadersTooLarge = Refused = Dispatched = HeadOnly = Deferred = Answering = false;
        Closed.reset();
        Answer = {};
        Offset = 0;
    }
};

// Streams kept for reuse per connection at most.
constexpr std::size_t SpareStreams = 16;

// The session's own small blocks (streams, frames, header copies: a few per request) come from the
// loop thread's kept blocks.
nghttp2_mem SessionMemory() {
    nghttp2_mem memory{};
    memory.malloc = [](std::size_t size, void*) { return SmallBlockCache::Allocate(size); };
    memory.free = [](void* block, void*) { SmallBlockCache::Free(block); };
    memory.calloc = [](std::size_t count, std::size_t size, void*) {
        return SmallBlockCache::AllocateZeroed(count, size);
    };
    memory.realloc = [](void* block, std::size_t size, void*) { return SmallBlockCache::Reallocate(block, size); };
    return memory;
}

void LowerInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
        nghttp2_mem memory = SessionMemory();  // the session keeps its own copy
        const int made = nghttp2_session_server_new3(&session, callbacks, this, nullptr, &memory);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) throw std::bad_alloc();
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, limits.MaxConcurrentStreams},
            {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, static_cast<uint32_t>(StreamWindow)},
            {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<uint32_t>(limits.MaxHeaderBytes)},
        };
        nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, ConnectionWindow);
        roundTime = lastActivity = Clock::now();
    }

    ~Http2Session() override {
        for (auto& s : streams)
            if (s->Closed) s->Closed->store(true);
        nghttp2_session_del(session);
    }

    void Received(const char* data, std::size_t size) override {
        if (ended) return;
        roundTime = Clock::now();  // for the frames and answers of these bytes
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
        roundTime = Clock::now();
        if (answer)
            Answer(id, std::move(*answer));
        else if (Find(id) != nullptr)  // the handler failed
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
    }

    void Advance(Clock::time_point now) override {
        if (ended) return;
        roundTime = now;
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
        for (const auto& s : streams) {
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

    // The open stream `id`, or nullptr once it has closed (the session keeps the pointer).
    Stream* Find(int32_t id) { return static_cast<Stream*>(nghttp2_session_get_stream_user_data(session, id)); }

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
        for (std::size_t i = 0; i < ready.size(); ++i)
            if (Stream* s = Find(ready[i]); s != nullptr && !s->Dispatched) Dispatch(ready[i], *s);
        ready.clear();
    }

    void Dispatch(int32_t id, Stream& s) {
        ReleaseUpload(s);
        s.Request.Headers.resize(s.FieldsUsed);  // the fields kept from earlier requests go now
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
        for (const auto& s : streams)
            if (!s->Dispatched && s->Deadline <= now) late.push_back(s->Id);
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
        lastActivity = roundTime;
        if (answer.DropBeforeAnswer) {
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
            return;
        }
        s->Answer = std::move(answer);
        s->StatusLength = static_cast<std::size_t>(
            std::to_chars(s->StatusText, s->StatusText + sizeof s->StatusText, s->Answer.Status).ptr - s->StatusText);
        s->LengthLength = static_cast<std::size_t>(
            std::to_chars(s->LengthText, s->LengthText + sizeof s->LengthText, s->Answer.Body.size()).ptr -
            s->LengthText);
        static constexpr char StatusName[] = ":status";
        static constexpr char LengthName[] = "content-length";
        static constexpr char TypeName[] = "content-type";
        auto field = [](const char* name, std::size_t nameLength, const char* value, std::size_t valueLength) {
            return nghttp2_nv{reinterpret_cast<uint8_t*>(const_cast<char*>(name)),
                              reinterpret_cast<uint8_t*>(const_cast<char*>(value)), nameLength, valueLength,
                              NGHTTP2_NV_FLAG_NONE};
        };
        nva.clear();
        nva.push_back(field(StatusName, sizeof StatusName - 1, s->StatusText, s->StatusLength));
        if (const std::string_view type = s->Answer.ContentType; !type.empty())
            nva.push_back(field(TypeName, sizeof TypeName - 1, type.data(), type.size()));
        for (auto& [name, value] : s->Answer.Headers) {
            LowerInPlace(name);  // HTTP/2 field names are lower case
            nva.push_back(field(name.data(), name.size(), value.data(), value.size()));
        }
        nva.push_back(field(LengthName, sizeof LengthName - 1, s->LengthText, s->LengthLength));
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
        for (auto& s : streams) {
            if (!s->Deferred || s->NextPiece > now) continue;
            s->Deferred = false;
            nghttp2_session_resume_data(session, s->Id);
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

    static int OnBeginHeaders(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
        if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
        auto* self = static_cast<Http2Session*>(user);
        std::unique_ptr<Stream> s;
        if (self->spare.empty()) {
            s = std::make_unique<Stream>();
        } else {
            s = std::move(self->spare.back());
            self->spare.pop_back();
        }
        s->Request.Protocol.assign("HTTP/2");  // a request handed to a worker took the last one's
        s->Request.Connection = self->connection;
        s->Id = frame->hd.stream_id;
        s->Slot = self->streams.size();
        s->Deadline = self->roundTime + std::chrono::seconds(self->limits.RequestTimeoutSeconds);
        nghttp2_session_set_stream_user_data(session, s->Id, s.get());
        self->streams.push_back(std::move(s));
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
            s->FieldsUsed = 0;
            s->Request.Target = {};
            return 0;
        }
        const std::string_view text(reinterpret_cast<const char*>(value), valueLength);
        if (key == ":method") {
            s->Request.Method.assign(text);
        } else if (key == ":path") {
            s->Request.Target.assign(text);
        } else if (key == ":authority") {
            // The authority goes first, as "host" (the session takes pseudo-headers only before
            // the other fields, so there is none yet but for a second authority).
            if (s->FieldsUsed == 0) {
                s->AddField("host", text);
            } else {
                s->Request.Headers.emplace(s->Request.Headers.begin(), "host", std::string(text));
                ++s->FieldsUsed;
            }
        } else if (key.empty() || key.front() != ':') {
            s->AddField(key, text);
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
        self->lastActivity = self->roundTime;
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

    static int OnStreamClose(nghttp2_session* session, int32_t id, uint32_t, void* user) {
        auto* self = static_cast<Http2Session*>(user);
        Stream* s = self->Find(id);
        if (s == nullptr) return 0;
        nghttp2_session_set_stream_user_data(session, id, nullptr);
        if (s->Closed) s->Closed->store(true);
        if (!s->Dispatched) self->ReleaseUpload(*s);
        if (s->Answering) --self->answering;
        // Out of the open streams (the last takes its place), into the spares.
        auto& streams = self->streams;
        const std::size_t slot = s->Slot;
        std::unique_ptr<Stream> closed = std::move(streams[slot]);
        if (slot + 1 != streams.size()) {
            streams[slot] = std::move(streams.back());
            streams[slot]->Slot = slot;
        }
        streams.pop_back();
        if (self->spare.size() < SpareStreams) {
            closed->Clear();
            self->spare.push_back(std::move(closed));
        }
        return 0;
    }

    ConnectionLink& link;
    const ConnectionServices& services;
    const ConnectionLimits& limits;
    std::uint64_t connection;
    UploadHold upload;  // body bytes of this connection's streams still arriving, held from the server's budget
    nghttp2_session* session = nullptr;
    std::vector<std::unique_ptr<Stream>> streams;  // open, in no order; each knows its slot
    std::vector<std::unique_ptr<Stream>> spare;    // closed, for reuse
    std::vector<nghttp2_nv> nva;                   // an answer's header fields as they are submitted
    std::vector<int32_t> ready;                    // streams whose request arrived whole in the bytes being read
    std::size_t running = 0;                       // requests on the workers
    std::size_t answering = 0;                     // streams whose answer is being sent
    unsigned resets = 0;                           // RST_STREAM frames from the client
    bool ended = false;
    Clock::time_point lastActivity;  // last whole frame received or answer begun
    Clock::time_point roundTime;     // of the bytes being read, the answer handed in, or the round
};

}  // namespace

std::unique_ptr<ConnectionProtocol> MakeHttp2(ConnectionLink& link, const ConnectionServices& services,
                                              std::uint64_t connection) {
    return std::make_unique<Http2Session>(link, services, connection);
}

}  // namespace Tessel::Vela::LocalCloud
