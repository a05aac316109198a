#include "net/RequestLog.h"

#include "net/JsonText.h"

#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;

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

RequestLog::File::File(const std::filesystem::path& path)
    : Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}

RequestLog::File::~File() {
    if (Fd >= 0) ::close(Fd);
}

RequestLog::RequestLog(std::filesystem::path givenPath, RequestLogLimits givenLimits)
    : limits(givenLimits), path(std::move(givenPath)) {
    if (limits.MaxEntries < 1) limits.MaxEntries = 1;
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

// Appends "name":
void Key(std::string& out, std::string_view name) {
    AppendJsonString(out, name);
    out += ':';
}

// Appends "name":"value" and the comma after it.
void Member(std::string& out, std::string_view name, std::string_view value) {
    Key(out, name);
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
    auto line = std::make_shared<std::string>();
    std::string& out = *line;
    out.reserve(512);
    out += "{\"seq\":" + std::to_string(sequence) + ",";
    Member(out, "method", bounded.Cut(exchange.Method));
    Member(out, "host", bounded.Cut(exchange.Host));
    Member(out, "path", bounded.Cut(exchange.Path));
    out += "\"connection\":" + std::to_string(exchange.Connection) + ",";
    // The first value of each query key, secrets redacted; then every key in order.
    Key(out, "query");
    out += '{';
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
    out += "},";
    Key(out, "queryKeys");
    NameList(
        out, exchange.Query, [](const auto& entry) -> std::string_view { return entry.first; }, bounded);
    out += ',';
    Key(out, "headers");
    NameList(
        out, exchange.Headers, [](const auto& entry) -> std::string_view { return entry.first; }, bounded);
    out += ',';
    if (!exchange.ContentType.empty()) Member(out, "contentType", bounded.Cut(exchange.ContentType));
    Key(out, "formParts");
    NameList(
        out, exchange.Form, [](const FormPart& part) -> std::string_view { return part.Name; }, bounded);
    out += ',';
    // Text fields by their first value, files by their size.
    std::string form = "{", files = "{";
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
            Member(target, "fileName", bounded.Cut(part.FileName));
            Member(target, "contentType", bounded.Cut(part.ContentType));
            target += "\"size\":" + std::to_string(part.Content.size()) + "}";
        } else {
            AppendJsonString(target, IsSecretName(part.Name) ? std::string_view(Redacted) : bounded.Cut(part.Content));
        }
    }
    Key(out, "form");
    out += form + "},";
    Key(out, "files");
    out += files + "},";
    out += "\"status\":" + std::to_string(status) + ",";
    Key(out, "faults");
    NameList(
        out, faults, [](const std::string& fault) -> std::string_view { return fault; }, bounded);
    if (!localizer.empty()) {
        out += ',';
        Key(out, "localizer");
        AppendJsonString(out, localizer);
    }
    if (bounded.Truncated()) out += ",\"truncated\":true";
    out += '}';

    std::shared_ptr<File> target;
    std::shared_ptr<const std::string> dropped;  // freed after the lock
    {
        std::lock_guard guard(lock);
        entries.emplace_back(sequence, line);
        if (entries.size() > limits.MaxEntries) {
            dropped = std::move(entries.front().second);
            entries.pop_front();
        }
        target = FileFor(line->size() + 1);
    }
    if (target) Write(std::move(target), std::move(line));
    // The entries let go of are freed by other threads than made them, into other arenas; hand the
    // pages they leave free back now and then, so that a long run stays at the size of its log.
    if (sequence % static_cast<int64_t>(limits.MaxEntries * 4) == 0) ::malloc_trim(0);
    return sequence;
}

void RequestLog::Write(std::shared_ptr<File> target, std::shared_ptr<const std::string> line) {
    {
        std::lock_guard guard(writeLock);
        unwritten.emplace_back(std::move(target), std::move(line));
        if (writing) return;  // the thread writing now takes this line too
        writing = true;
    }
    // This thread writes for everyone until nothing waits: one write per batch of lines.
    for (;;) {
        std::vector<std::pair<std::shared_ptr<File>, std::shared_ptr<const std::string>>> batch;
        {
            std::lock_guard guard(writeLock);
            batch.swap(unwritten);
            if (batch.empty()) {
                writing = false;
                return;
            }
        }
        std::string bytes;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            bytes += *batch[i].second;
            bytes += '\n';
            if (i + 1 == batch.size() || batch[i + 1].first != batch[i].first) {
                [[maybe_unused]] ssize_t written = ::write(batch[i].first->Fd, bytes.data(), bytes.size());
                bytes.clear();
            }
        }
    }
}

std::shared_ptr<RequestLog::File> RequestLog::FileFor(std::size_t bytes) {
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
    return file;
}

Json RequestLog::Entries(int64_t after) const {
    std::vector<std::pair<int64_t, std::shared_ptr<const std::string>>> held;
    {
        std::lock_guard guard(lock);
        for (const auto& entry : entries)
            if (entry.first > after) held.push_back(entry);
    }
    // Requests logged at once may have been kept in another order than numbered.
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json list = Json::array();
    for (const auto& [sequence, text] : held) list.push_back(Json::parse(*text));
    return list;
}

void RequestLog::Clear() {
    std::lock_guard guard(lock);
    std::deque<std::pair<int64_t, std::shared_ptr<const std::string>>>().swap(entries);
    ::malloc_trim(0);  // hand the freed entries back to the system
}

}  // namespace Tessel::Vela::LocalCloud
