#include "net/RequestLog.h"

#include "net/JsonText.h"

#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;
using namespace std::string_view_literals;

namespace {

// Cuts outside text to the log's bounds, noting that it did.
class Bounded {
public:
    explicit Bounded(const RequestLogLimits& limits) : limits(limits) {}

    std::string_view Cut(std::string_view text) {
        if (text.size() <= limits.MaxTextBytes) return text;
        truncated = true;
        return text.substr(0, limits.MaxTextBytes);
    }
    // Whether one more item fits in a list that already holds `count`.
    bool Fits(std::size_t count) {
        if (count < limits.MaxListItems) return true;
        truncated = true;
        return false;
    }
    bool Truncated() const { return truncated; }

private:
    const RequestLogLimits& limits;
    bool truncated = false;
};

}  // namespace

RequestLog::SpinningMutex::SpinningMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RequestLog::SpinningMutex::~SpinningMutex() { pthread_mutex_destroy(&mutex); }

void RequestLog::SpinningMutex::lock() { pthread_mutex_lock(&mutex); }

void RequestLog::SpinningMutex::unlock() { pthread_mutex_unlock(&mutex); }

thread_local RequestLog::Batch RequestLog::threadBatch;

namespace {

std::uint64_t NextLogId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

RequestLog::File::File(const std::filesystem::path& path)
    : Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}

RequestLog::File::~File() {
    if (Fd >= 0) ::close(Fd);
}

RequestLog::RequestLog(std::filesystem::path givenPath, RequestLogLimits givenLimits)
    : id(NextLogId()), limits(givenLimits), path(std::move(givenPath)) {
    if (limits.MaxEntries < 1) limits.MaxEntries = 1;
    ring.resize(limits.MaxEntries);
    if (path.empty()) return;
    file = std::make_shared<File>(path);
    if (file->Fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    std::error_code ignored;
    fileBytes = std::filesystem::file_size(path, ignored);
}

bool RequestLog::IsSecretName(const std::string& name) {
    static const char* const secrets[] = {"password",  "token",         "apisecret", "secret",
                                          "signature", "authorization", "cookie"};
    for (const char* secret : secrets)
        if (strcasecmp(name.c_str(), secret) == 0) return true;
    return false;
}

namespace {

void Number(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A buffer of this thread's that keeps its capacity from one entry to the next, unless an
// outsized entry made it large.
std::string& Reused(std::string& buffer) {
    if (buffer.capacity() > (64u << 10)) std::string().swap(buffer);
    buffer.clear();
    return buffer;
}

// Appends "name": for a name that came with the request.
void Key(std::string& out, std::string_view name) {
    AppendJsonString(out, name);
    out += ':';
}

// Appends "name":"value" and the comma after it; `key` is the log's own name with its quotes and
// colon ("\"name\":"), in one piece.
void Member(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    AppendJsonString(out, value);
    out += ',';
}

// Appends ["a","b",...] of at most the list bound, noting a cut.
template <class Range, class Name> void NameList(std::string& out, const Range& items, Name name, Bounded& bounded) {
    out += '[';
    std::size_t count = 0;
    for (const auto& item : items) {
        if (!bounded.Fits(count)) break;
        if (count++ > 0) out += ',';
        AppendJsonString(out, bounded.Cut(name(item)));
    }
    out += ']';
}

}  // namespace

int64_t RequestLog::Record(const Exchange& exchange, int status, const std::vector<std::string>& faults,
                           const std::string& localizer) {
    // The entry is written as text directly: a document tree per request cost more than the
    // request itself.
    const int64_t sequence = nextSequence.fetch_add(1);
    Bounded bounded(limits);
    thread_local std::string lineBuffer, formBuffer, filesBuffer;
    // In a batch the line is written straight after the batch's earlier lines.
    const bool batched = threadBatch.Log == id;
    std::string& out = batched ? threadBatch.Lines : Reused(lineBuffer);
    const std::size_t start = out.size();
    // The log's own names need no escaping.
    out += "{\"seq\":"sv;
    Number(out, sequence);
    out += ',';
    Member(out, "\"method\":"sv, bounded.Cut(exchange.Method));
    Member(out, "\"host\":"sv, bounded.Cut(exchange.Host));
    Member(out, "\"path\":"sv, bounded.Cut(exchange.Path));
    out += "\"connection\":"sv;
    Number(out, static_cast<std::int64_t>(exchange.Connection));
    // The first value of each query key, secrets redacted; then every key in order.
    out += ",\"query\":{"sv;
    std::vector<std::string_view> seen;
    for (const auto& [key, value] : exchange.Query) {
        if (!bounded.Fits(seen.size())) break;
        const std::string_view name = bounded.Cut(key);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        if (!seen.empty()) out += ',';
        seen.push_back(name);
        Key(out, name);
        AppendJsonString(out, IsSecretName(key) ? std::string_view(Redacted) : bounded.Cut(value));
    }
    out += "},\"queryKeys\":"sv;
    NameList(
        out, exchange.Query, [](const auto& entry) -> std::string_view { return entry.first; }, bounded);
    out += ",\"headers\":"sv;
    NameList(
        out, exchange.Headers, [](const auto& entry) -> std::string_view { return entry.first; }, bounded);
    out += ',';
    if (!exchange.ContentType.empty()) Member(out, "\"contentType\":"sv, bounded.Cut(exchange.ContentType));
    out += "\"formParts\":"sv;
    NameList(
        out, exchange.Form, [](const FormPart& part) -> std::string_view { return part.Name; }, bounded);
    out += ',';
    // Text fields by their first value, files by their size.
    std::string& form = Reused(formBuffer);
    std::string& files = Reused(filesBuffer);
    std::vector<std::string_view> texts, fileNames;
    for (std::size_t i = 0; i < exchange.Form.size() && bounded.Fits(i); ++i) {
        const FormPart& part = exchange.Form[i];
        const std::string_view name = bounded.Cut(part.Name);
        auto& names = part.IsFile() ? fileNames : texts;
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;  // the first of a name
        std::string& target = part.IsFile() ? files : form;
        if (!names.empty()) target += ',';
        names.push_back(name);
        Key(target, name);
        if (part.IsFile()) {
            target += '{';
            Member(target, "\"fileName\":"sv, bounded.Cut(part.FileName));
            Member(target, "\"contentType\":"sv, bounded.Cut(part.ContentType));
            target += "\"size\":"sv;
            Number(target, static_cast<std::int64_t>(part.Content.size()));
            target += '}';
        } else {
            AppendJsonString(target, IsSecretName(part.Name) ? std::string_view(Redacted) : bounded.Cut(part.Content));
        }
    }
    out += "\"form\":{"sv;
    out += form;
    out += "},\"files\":{"sv;
    out += files;
    out += "},\"status\":"sv;
    Number(out, status);
    out += ",\"faults\":"sv;
    NameList(
        out, faults, [](const std::string& fault) -> std::string_view { return fault; }, bounded);
    if (!localizer.empty()) {
        out += ",\"localizer\":"sv;
        AppendJsonString(out, localizer);
    }
    if (bounded.Truncated()) out += ",\"truncated\":true"sv;
    out += '}';

    if (batched) {
        threadBatch.Entries.push_back({sequence, out.size() - start});
        out += '\n';
    } else {
        const Stored entry{sequence, out.size()};
        out += '\n';
        Store(out, &entry, 1);
    }
    // Entries are freed by other threads than made them, into other arenas; hand the pages left
    // free back now and then, so that a long run stays at the size of its log.
    if (sequence % static_cast<int64_t>(limits.MaxEntries * 4) == 0) ::malloc_trim(0);
    return sequence;
}

void RequestLog::BeginBatch() {
    EndBatch();  // a batch of this log left open is ended first
    // Entries left by a batch of a log that is gone have no file to go to.
    Reused(threadBatch.Lines);
    threadBatch.Entries.clear();
    threadBatch.Log = id;
}

void RequestLog::EndBatch() {
    if (threadBatch.Log != id) return;
    threadBatch.Log = 0;
    if (threadBatch.Entries.empty()) return;
    Store(threadBatch.Lines, threadBatch.Entries.data(), threadBatch.Entries.size());
    Reused(threadBatch.Lines);
    threadBatch.Entries.clear();
}

void RequestLog::Store(std::string_view lines, const Stored* entries, std::size_t count) {
    // Lines of a file renamed aside meanwhile, written by this thread.
    std::vector<std::pair<std::shared_ptr<File>, std::string>> stale;
    bool writer = false;
    {
        std::lock_guard guard(lock);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view line = lines.substr(offset, entries[i].Bytes);
            offset += entries[i].Bytes + 1;
            Slot& slot = ring[next];
            slot.Sequence = entries[i].Sequence;
            slot.Text.assign(line);
            if (slot.Text.capacity() > 2 * line.size() + 1024) slot.Text.shrink_to_fit();  // after an outsized entry
            next = (next + 1) % ring.size();
            held = std::min(held + 1, ring.size());
            File* target = FileFor(line.size() + 1);
            if (target == nullptr) continue;
            if (waitingFile.get() != target) {
                if (!waiting.empty()) stale.emplace_back(std::move(waitingFile), std::exchange(waiting, {}));
                waitingFile = file;
            }
            waiting.append(line.data(), line.size() + 1);  // with its newline
            if (!writing) writer = writing = true;
        }
    }
    for (const auto& [target, bytes] : stale) {
        [[maybe_unused]] ssize_t written = ::write(target->Fd, bytes.data(), bytes.size());
    }
    if (writer) WriteWaiting();
}

void RequestLog::WriteWaiting() {
    // This thread writes for everyone until nothing waits: one write per batch of lines.
    for (;;) {
        {
            std::lock_guard guard(lock);
            if (waiting.empty()) {
                writing = false;
                batchFile.reset();
                return;
            }
            batch.swap(waiting);
            batchFile = waitingFile;
        }
        [[maybe_unused]] ssize_t written = ::write(batchFile->Fd, batch.data(), batch.size());
        if (batch.capacity() > (1u << 20)) std::string().swap(batch);
        batch.clear();
    }
}

RequestLog::File* RequestLog::FileFor(std::size_t bytes) {
    if (!file) return nullptr;
    if (fileBytes > 0 && fileBytes + bytes > limits.MaxFileBytes) {
        std::error_code ignored;
        std::filesystem::rename(path, path.string() + ".1", ignored);
        file = std::make_shared<File>(path);
        fileBytes = 0;
        if (file->Fd < 0) {
            file.reset();
            return nullptr;
        }
    }
    fileBytes += bytes;
    return file.get();
}

Json RequestLog::Entries(int64_t after) const {
    std::vector<std::pair<int64_t, std::string>> copied;
    {
        std::lock_guard guard(lock);
        for (std::size_t i = 0; i < held; ++i) {
            const Slot& slot = ring[(next + ring.size() - held + i) % ring.size()];
            if (slot.Sequence > after) copied.emplace_back(slot.Sequence, slot.Text);
        }
    }
    // Requests logged at once may have been kept in another order than numbered.
    std::sort(copied.begin(), copied.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json list = Json::array();
    for (const auto& [sequence, text] : copied) list.push_back(Json::parse(text));
    return list;
}

void RequestLog::Clear() {
    std::lock_guard guard(lock);
    for (Slot& slot : ring) std::string().swap(slot.Text);
    held = 0;
    ::malloc_trim(0);  // hand the freed entries back to the system
}

}  // namespace Tessel::Vela::LocalCloud
