#include "base/detail/HttpClientCore.h"

#include "base/HttpRequest.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace Tessel::Engine {

using Detail::MaxNetworkThreads;
using Detail::Settings;

namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The scheme is compared without regard to case, as curl does.
bool IsHttpsUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace

class HttpClient::Core::Lane {
public:
    Lane(Core& owner, std::size_t index) : core(owner), index(index) {
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "vela-http");  // names the thread in profilers and debuggers
            Run();
        });
    }

    ~Lane() {
        Stop();
        Join();
        idle.clear();
        curl_multi_cleanup(multi);
    }

    void Join() {
        if (thread.joinable()) thread.join();
    }

    void Stop() {
        std::lock_guard lock(mutex);
        stopping = true;
        curl_multi_wakeup(multi);
    }

    void Submit(std::shared_ptr<HttpRequest> request) {
        {
            std::lock_guard lock(mutex);
            if (!drained) {
                // Only the first exchange of a batch wakes the thread: it takes the whole batch at once,
                // and a wake-up, once sent, is not lost.
                if (incoming.empty()) curl_multi_wakeup(multi);
                incoming.push_back(std::move(request));
                return;
            }
        }
        request->Finish(HttpResult::ConnectionError, 0, "HTTP client shut down");
    }

    void Abort(const std::shared_ptr<HttpRequest>& request) {
        std::lock_guard lock(mutex);
        aborts.push_back(request);
        curl_multi_wakeup(multi);
    }

private:
    using SharedList = std::shared_ptr<curl_slist>;

    // One exchange on its easy handle. Both are kept together for the next exchanges instead of being
    // made anew each time: curl_easy_reset clears the options but keeps the handle's buffers, and the
    // header lines and their list keep their capacity.
    struct Transfer {
        std::shared_ptr<HttpRequest> request;
        CURL* easy = nullptr;
        std::size_t slot = 0;  // index in `running`
        // The header lines, each ended by a NUL, and curl's list over them (built in place: curl only
        // reads the list, and a list made with curl_slist_append costs two allocations per line).
        std::string headerText;
        std::vector<curl_slist> headerList;
        SharedList connectTo;  // the redirections of the settings it started with, shared by transfers
        char errorBuffer[CURL_ERROR_SIZE] = {};
        std::uint64_t maxAnswerBytes = 0;  // 0: no limit
        bool tooLarge = false;             // the body passed maxAnswerBytes
        // When the exchange was given to curl and when the first line of its answer came: curl's own
        // start-transfer time marks the start of an HTTP/2 upload, not the answer.
        std::chrono::steady_clock::time_point startedAt;
        std::optional<std::chrono::steady_clock::time_point> firstByteAt;

        explicit Transfer(CURL* handle) : easy(handle) {}
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;
        ~Transfer() { curl_easy_cleanup(easy); }

        void AppendHeader(std::string_view name, std::string_view value) {
            const std::size_t start = headerText.size();
            headerText.append(name);
            // "Name;" is curl's way of sending a header with an empty value.
            if (value.empty()) {
                headerText.push_back(';');
            } else {
                headerText.append(": ");
                headerText.append(value);
            }
            // A line ends at its first NUL, as a C string would (no NUL may start a further line).
            if (const std::size_t end = headerText.find('\0', start); end != std::string::npos) headerText.resize(end);
            headerText.push_back('\0');
        }

        // Links the lines into the list; the text must not change afterwards.
        curl_slist* LinkHeaders() {
            headerList.clear();
            for (std::size_t at = 0; at < headerText.size(); at = headerText.find('\0', at) + 1) {
                headerList.push_back(curl_slist{headerText.data() + at, nullptr});
            }
            for (std::size_t i = 0; i + 1 < headerList.size(); ++i) headerList[i].next = &headerList[i + 1];
            return headerList.empty() ? nullptr : headerList.data();
        }
    };

    static std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        if (!transfer->firstByteAt) transfer->firstByteAt = std::chrono::steady_clock::now();
        return size * count;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        std::string& body = transfer->request->responseBody;
        if (body.empty()) {
            // One allocation for the whole answer when its length is announced.
            curl_off_t length = -1;
            if (curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                length > 0 && length <= MaxReservedBytes) {
                body.reserve(static_cast<std::size_t>(length));
            }
        }
        if (transfer->maxAnswerBytes > 0 && body.size() + size * count > transfer->maxAnswerBytes) {
            transfer->tooLarge = true;
            return 0;  // curl ends the exchange with a write error
        }
        // A large answer of unannounced length (a compressed one is counted as it inflates) would grow by
        // doubling, holding the old and the new copy at once: half as much again as the limit. Past
        // the first MiB it gets room up to the limit in one step instead; the pages it does not fill
        // are never touched, so the memory held stays the answer's own size.
        const std::size_t needed = body.size() + size * count;
        if (transfer->maxAnswerBytes > 0 && needed > body.capacity() && needed > DirectReserveBytes) {
            body.reserve(static_cast<std::size_t>(transfer->maxAnswerBytes));
        }
        body.append(data, size * count);
        return size * count;
    }

    // Exchanges given to curl at once: per allowed connection, and in all when connections are
    // unlimited. An HTTP/1.1 connection carries one exchange at a time, so a few per connection keep
    // it busy; an HTTP/2 connection carries many at once (servers allow about a hundred streams).
    static constexpr std::size_t InFlightPerConnection = 4;
    static constexpr std::size_t InFlightPerHttp2Connection = 32;
    static constexpr std::size_t UnlimitedInFlight = 256;
    // Idle transfers kept for the next exchanges: as many as run at once with the default budget (8
    // connections of 32 exchanges), so that a busy client never makes and frees handles.
    static constexpr std::size_t MaxIdleTransfers = 256;
    // An announced length above this is not trusted for a reservation (the body still arrives).
    static constexpr curl_off_t MaxReservedBytes = 64 * 1024 * 1024;
    // Past this size a growing answer gets room up to its limit at once (see OnBody).
    static constexpr std::size_t DirectReserveBytes = 1024 * 1024;

    // Puts a fresh multi handle in place of the old one, which closes every connection it kept; only
    // while nothing runs. Other threads touch the handle only under the lock (to wake the thread).
    void ReplaceMulti() {
        CURLM* fresh = curl_multi_init();
        if (fresh == nullptr) return;
        curl_multi_setopt(fresh, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        CURLM* old = nullptr;
        {
            std::lock_guard lock(mutex);
            old = multi;
            multi = fresh;
            curl_multi_wakeup(multi);  // a wake-up sent to the old handle is not lost
        }
        curl_multi_cleanup(old);
    }

    std::unique_ptr<Transfer> TakeTransfer() {
        if (idle.empty()) {
            CURL* easy = curl_easy_init();
            return easy != nullptr ? std::make_unique<Transfer>(easy) : nullptr;
        }
        std::unique_ptr<Transfer> transfer = std::move(idle.back());
        idle.pop_back();
        return transfer;
    }

    // Takes a transfer out of curl and out of `running`; it still holds its request.
    std::unique_ptr<Transfer> Detach(Transfer& transfer) {
        curl_multi_remove_handle(multi, transfer.easy);
        const std::size_t slot = transfer.slot;
        std::unique_ptr<Transfer> owned = std::move(running[slot]);
        if (slot + 1 != running.size()) {
            running[slot] = std::move(running.back());
            running[slot]->slot = slot;
        }
        running.pop_back();
        return owned;
    }

    void Recycle(std::unique_ptr<Transfer> transfer) {
        transfer->request.reset();
        transfer->connectTo.reset();
        if (idle.size() >= MaxIdleTransfers) return;
        curl_easy_reset(transfer->easy);
        idle.push_back(std::move(transfer));
    }

    // The redirections as one list for every transfer started with these settings.
    SharedList ConnectToList(const std::vector<std::string>& entries) {
        if (connectToList && entries == connectToEntries) return connectToList;
        curl_slist* list = nullptr;
        for (const auto& entry : entries) list = curl_slist_append(list, entry.c_str());
        connectToEntries = entries;
        connectToList = list != nullptr ? SharedList(list, curl_slist_free_all) : SharedList();
        return connectToList;
    }

    static int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                          curl_off_t uploadNow) {
        auto* request = static_cast<Transfer*>(user)->request.get();
        request->downloadTotal.store(downloadTotal, std::memory_order_relaxed);
        request->downloadNow.store(downloadNow, std::memory_order_relaxed);
        request->uploadTotal.store(uploadTotal, std::memory_order_relaxed);
        request->uploadNow.store(uploadNow, std::memory_order_relaxed);
        return 0;
    }

    void Run() {
        long appliedConnectionLimit = -1;
        // Swapped with the handed-over lists, so that their storage goes back and forth instead of
        // being allocated each round.
        std::vector<std::shared_ptr<HttpRequest>> starting, aborting;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                starting.swap(incoming);
                aborting.swap(aborts);
            }
            for (auto& request : starting) waiting.push_back(std::move(request));
            starting.clear();
            for (const auto& request : aborting) AbortRunning(request);
            aborting.clear();
            StartWaiting(appliedConnectionLimit);

            // Drive curl until a step ends no exchange: an ended exchange left unread would wait for
            // the next wake-up of the poll below (up to its time-out), and so would the exchange
            // that takes its place.
            for (;;) {
                int running = 0;
                curl_multi_perform(multi, &running);
                int left = 0;
                bool completed = false;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg == CURLMSG_DONE) {
                        Complete(message->easy_handle, message->data.result);
                        completed = true;
                    }
                }
                if (!completed) break;
                StartWaiting(appliedConnectionLimit);
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: end what still runs so that no caller waits for ever.
        while (!running.empty()) {
            std::unique_ptr<Transfer> transfer = Detach(*running.back());
            transfer->request->Finish(HttpResult::ConnectionError, 0, "HTTP client shut down");
        }
        for (auto& request : waiting) request->Finish(HttpResult::ConnectionError, 0, "HTTP client shut down");
        waiting.clear();
        std::vector<std::shared_ptr<HttpRequest>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(incoming);
            drained = true;  // from now on Submit ends what it is given at once
        }
        for (auto& request : left) request->Finish(HttpResult::ConnectionError, 0, "HTTP client shut down");
    }

    // Hands waiting exchanges to curl while fewer than a few per allowed connection run: curl walks
    // every handle it holds on each step, so a thousand handles waiting inside it for a connection
    // would cost every step a thousand visits.
    void StartWaiting(long& appliedConnectionLimit) {
        if (waiting.empty()) return;
        auto& holder = Settings();
        if (const std::uint64_t generation = holder.generation.load(std::memory_order_acquire);
            generation != currentGeneration) {
            std::lock_guard lock(holder.mutex);
            current = holder.value;
            currentGeneration = holder.generation.load(std::memory_order_relaxed);
        }
        if (index >= ActiveLanes(current.maxConnectionsPerHost, core.lanes.size())) {
            // The budget shrank below the lanes: this one has no connection left, others take these.
            while (!waiting.empty()) {
                core.Deal(std::move(waiting.front()));
                waiting.pop_front();
            }
            return;
        }
        const long share = ShareOf(current.maxConnectionsPerHost, index, core.lanes.size());
        if (share != appliedConnectionLimit) {
            // curl does not close connections when its limit is lowered, and to open one it may
            // close an idle one without counting again, so the lane would keep more than its share.
            // Under a lower share it starts nothing until what runs is done, then drops every
            // connection it kept.
            const bool lowered = share > 0 && (appliedConnectionLimit == 0 || share < appliedConnectionLimit);
            if (lowered) {
                if (!running.empty()) return;
                ReplaceMulti();
            }
            appliedConnectionLimit = share;
            curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, appliedConnectionLimit);
        }
        const std::size_t perConnection = multiplexed ? InFlightPerHttp2Connection : InFlightPerConnection;
        const std::size_t limit = share > 0 ? static_cast<std::size_t>(share) * perConnection : UnlimitedInFlight;
        while (!waiting.empty() && running.size() < limit) {
            std::shared_ptr<HttpRequest> request = std::move(waiting.front());
            waiting.pop_front();
            Start(std::move(request));
        }
    }

    void Start(std::shared_ptr<HttpRequest> request) {
        auto fail = [&](const char* reason) {
            request->Finish(HttpResult::ConnectionError, 0, reason);
            --core.count;
        };
        if (request->abortRequested.load(std::memory_order_relaxed)) return fail("Request aborted");
        if (!IsHttpsUrl(request->requestUrl)) return fail("Only https:// addresses are fetched");
        for (const auto& [name, value] : request->headers) {
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value)) return fail("Invalid request header");
        }
        std::unique_ptr<Transfer> transfer = TakeTransfer();
        if (!transfer) return fail("Cannot create a transfer");
        transfer->request = std::move(request);
        transfer->errorBuffer[0] = '\0';
        transfer->tooLarge = false;
        CURL* easy = transfer->easy;
        HttpRequest& r = *transfer->request;

        curl_easy_setopt(easy, CURLOPT_URL, r.requestUrl.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!current.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, current.userAgent.c_str());
        if (current.connectTimeoutSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, current.connectTimeoutSeconds);
        }
        if (current.stallTimeoutSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, current.stallTimeoutSeconds);
        }
        if (current.deadlineSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT, current.deadlineSeconds);
        transfer->maxAnswerBytes = current.maxAnswerBytes;
        if (current.maxAnswerBytes > 0) {
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(current.maxAnswerBytes));
        }
        if (!current.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, current.caFile.c_str());
        transfer->connectTo = ConnectToList(current.connectTo);
        if (transfer->connectTo) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer->connectTo.get());

        switch (r.requestMethod) {
        case HttpMethod::Get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
        case HttpMethod::Post: curl_easy_setopt(easy, CURLOPT_POST, 1L); break;
        case HttpMethod::Put: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT"); break;
        case HttpMethod::Delete: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
        }
        if (r.requestMethod != HttpMethod::Get && (!r.requestBody.empty() || r.requestMethod != HttpMethod::Delete)) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.requestBody.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.requestBody.data());
        }
        transfer->headerText.clear();
        for (const auto& [name, value] : r.headers) transfer->AppendHeader(name, value);
        // Send bodies at once instead of waiting for a "100 Continue".
        transfer->headerText.append("Expect:");
        transfer->headerText.push_back('\0');
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->LinkHeaders());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Lane::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Lane::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Lane::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);

        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            std::shared_ptr<HttpRequest> failed = std::move(transfer->request);
            Recycle(std::move(transfer));
            failed->Finish(HttpResult::ConnectionError, 0, "Cannot start the transfer");
            --core.count;
            return;
        }
        transfer->startedAt = std::chrono::steady_clock::now();
        transfer->firstByteAt.reset();
        transfer->slot = running.size();
        running.push_back(std::move(transfer));
    }

    void Complete(CURL* easy, CURLcode code) {
        char* user = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user) != CURLE_OK || user == nullptr) return;
        std::unique_ptr<Transfer> transfer = Detach(*reinterpret_cast<Transfer*>(user));
        long status = 0;
        long version = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);

        HttpRequest& r = *transfer->request;
        if (code == CURLE_OK) {
            r.httpVersion = version;
            r.exchangeTimings = TimingsOf(*transfer);
            multiplexed = version == CURL_HTTP_VERSION_2_0;
            if (status >= 400) {
                r.Finish(HttpResult::ProtocolError, status, "HTTP " + std::to_string(status));
            } else {
                r.Finish(HttpResult::Success, status, {});
            }
        } else {
            std::string reason = transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer : curl_easy_strerror(code);
            if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                reason =
                    "the answer is larger than the limit of " + std::to_string(transfer->maxAnswerBytes) + " bytes";
            }
            // A connection error has no usable status, even when headers had arrived before it failed.
            r.Finish(HttpResult::ConnectionError, 0, std::move(reason));
        }
        --core.count;
        Recycle(std::move(transfer));
    }

    // The times of the exchange that just ended, in seconds from its start: curl's, and the first
    // byte of the answer as the header callback saw it.
    static HttpTimings TimingsOf(const Transfer& transfer) {
        CURL* easy = transfer.easy;
        const auto seconds = [easy](CURLINFO info) {
            curl_off_t microseconds = 0;
            return curl_easy_getinfo(easy, info, &microseconds) == CURLE_OK ? static_cast<double>(microseconds) / 1e6
                                                                            : 0.0;
        };
        HttpTimings timings;
        timings.nameLookup = seconds(CURLINFO_NAMELOOKUP_TIME_T);
        timings.connect = seconds(CURLINFO_CONNECT_TIME_T);
        timings.tls = seconds(CURLINFO_APPCONNECT_TIME_T);
        timings.total = seconds(CURLINFO_TOTAL_TIME_T);
        timings.firstByte = timings.total;
        if (transfer.firstByteAt) {
            const double first = std::chrono::duration<double>(*transfer.firstByteAt - transfer.startedAt).count();
            timings.firstByte = std::clamp(first, timings.tls, timings.total);
        }
        long connects = 0;
        if (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) {
            timings.reusedConnection = connects == 0;
        }
        return timings;
    }

    void AbortRunning(const std::shared_ptr<HttpRequest>& request) {
        if (auto it = std::find(waiting.begin(), waiting.end(), request); it != waiting.end()) {
            waiting.erase(it);
            request->Finish(HttpResult::ConnectionError, 0, "Request aborted");
            --core.count;
            return;
        }
        for (const auto& candidate : running) {
            if (candidate->request != request) continue;
            std::unique_ptr<Transfer> transfer = Detach(*candidate);
            transfer->request->Finish(HttpResult::ConnectionError, 0, "Request aborted");
            --core.count;
            Recycle(std::move(transfer));
            return;
        }
    }

    Core& core;
    const std::size_t index;  // among the core's lanes
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    bool stopping = false;
    bool drained = false;  // stopped, and nothing handed over is left
    std::vector<std::shared_ptr<HttpRequest>> incoming;
    std::vector<std::shared_ptr<HttpRequest>> aborts;
    // Network thread only.
    std::vector<std::unique_ptr<Transfer>> running;  // given to curl; each knows its slot
    std::vector<std::unique_ptr<Transfer>> idle;
    HttpClientSettings current;  // the settings as of `currentGeneration`
    std::uint64_t currentGeneration = ~std::uint64_t{0};
    std::deque<std::shared_ptr<HttpRequest>> waiting;  // handed over, not yet given to curl
    bool multiplexed = false;  // the last answer came over HTTP/2: more exchanges per connection
    std::vector<std::string> connectToEntries;
    SharedList connectToList;
};

HttpClient::Core::Core() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const long threads = std::clamp(HttpClient::settings().networkThreads, 1L, MaxNetworkThreads);
    for (long i = 0; i < threads; ++i) lanes.push_back(std::make_unique<Lane>(*this, static_cast<std::size_t>(i)));
}

HttpClient::Core::~Core() {
    // Every lane stops, and all are joined before any is destroyed: a lane that gives back an exchange
    // while it stops still finds the others, and those that have stopped end it at once.
    for (auto& lane : lanes) lane->Stop();
    for (auto& lane : lanes) lane->Join();
    lanes.clear();
}

void HttpClient::Core::Submit(std::shared_ptr<HttpRequest> request) {
    ++count;
    Deal(std::move(request));
}

void HttpClient::Core::Deal(std::shared_ptr<HttpRequest> request) {
    const std::size_t active = ActiveLanes(Settings().connections.load(std::memory_order_relaxed), lanes.size());
    lanes[turn.fetch_add(1, std::memory_order_relaxed) % active]->Submit(std::move(request));
}

void HttpClient::Core::Abort(const std::shared_ptr<HttpRequest>& request) {
    // Only the lane that holds the exchange finds it; the others look and do nothing.
    for (auto& lane : lanes) lane->Abort(request);
}

}  // namespace Tessel::Engine
