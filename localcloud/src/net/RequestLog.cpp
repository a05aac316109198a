#include "net/RequestLog.h"

#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <system_error>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;

namespace {

// Cuts outside text to the log's bounds, noting that it did.
class Bounded {
public:
    explicit Bounded(const RequestLogLimits& limits) : limits(limits) {}

    std::string Text(const std::string& text) {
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

// The entry's text with its sequence number as the first member.
std::string WithSequence(int64_t sequence, const std::string& rest) {
    return "{\"seq\":" + std::to_string(sequence) + "," + rest.substr(1);
}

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

int64_t RequestLog::Record(const Exchange& exchange, int status, const std::vector<std::string>& faults,
                           const std::string& localizer) {
    Bounded bounded(limits);
    Json entry;
    entry["method"] = bounded.Text(exchange.Method);
    entry["host"] = bounded.Text(exchange.Host);
    entry["path"] = bounded.Text(exchange.Path);
    entry["connection"] = exchange.Connection;
    Json query = Json::object();
    Json queryKeys = Json::array();
    for (const auto& [key, value] : exchange.Query) {
        if (!bounded.Fits(queryKeys.size())) break;
        std::string name = bounded.Text(key);
        queryKeys.push_back(name);
        if (!query.contains(name)) query[name] = IsSecretName(key) ? std::string(Redacted) : bounded.Text(value);
    }
    entry["query"] = std::move(query);
    entry["queryKeys"] = std::move(queryKeys);
    Json headers = Json::array();
    for (const auto& header : exchange.Headers) {
        if (!bounded.Fits(headers.size())) break;
        headers.push_back(bounded.Text(header.first));
    }
    entry["headers"] = std::move(headers);
    if (!exchange.ContentType.empty()) entry["contentType"] = bounded.Text(exchange.ContentType);
    Json formParts = Json::array();
    Json form = Json::object();
    Json files = Json::object();
    for (const auto& part : exchange.Form) {
        if (!bounded.Fits(formParts.size())) break;
        std::string name = bounded.Text(part.Name);
        formParts.push_back(name);
        if (part.IsFile()) {
            files[name] = Json{{"fileName", bounded.Text(part.FileName)},
                               {"contentType", bounded.Text(part.ContentType)},
                               {"size", part.Content.size()}};
        } else if (!form.contains(name)) {
            form[name] = IsSecretName(part.Name) ? std::string(Redacted) : bounded.Text(part.Content);
        }
    }
    entry["formParts"] = std::move(formParts);
    entry["form"] = std::move(form);
    entry["files"] = std::move(files);
    entry["status"] = status;
    entry["faults"] = faults;
    if (!localizer.empty()) entry["localizer"] = localizer;
    if (bounded.Truncated()) entry["truncated"] = true;
    // The sequence number goes first; the rest is made outside the lock, which only numbers and keeps it.
    std::string rest = entry.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::shared_ptr<File> target;
    std::string kept = rest;
    std::string dropped;
    int64_t sequence = 0;
    {
        std::lock_guard guard(lock);
        sequence = nextSequence++;
        entries.emplace_back(sequence, std::move(kept));
        if (entries.size() > limits.MaxEntries) {
            dropped.swap(entries.front().second);  // freed after the lock
            entries.pop_front();
        }
        // {"seq":N, then the rest without its brace, then the line break.
        target = FileFor(7 + std::to_string(sequence).size() + rest.size() + 1);
    }
    if (target) Write(std::move(target), WithSequence(sequence, rest) + '\n');
    // The entries let go of are freed by other threads than made them, into other arenas; hand the
    // pages they leave free back now and then, so that a long run stays at the size of its log.
    if (sequence % static_cast<int64_t>(limits.MaxEntries * 4) == 0) ::malloc_trim(0);
    return sequence;
}

void RequestLog::Write(std::shared_ptr<File> target, std::string line) {
    {
        std::lock_guard guard(writeLock);
        unwritten.emplace_back(std::move(target), std::move(line));
        if (writing) return;  // the thread writing now takes this line too
        writing = true;
    }
    // This thread writes for everyone until nothing waits: one write per batch of lines.
    for (;;) {
        std::vector<std::pair<std::shared_ptr<File>, std::string>> batch;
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
            bytes += batch[i].second;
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
    std::lock_guard guard(lock);
    Json list = Json::array();
    for (const auto& [sequence, rest] : entries)
        if (sequence > after) list.push_back(Json::parse(WithSequence(sequence, rest)));
    return list;
}

void RequestLog::Clear() {
    std::lock_guard guard(lock);
    std::deque<std::pair<int64_t, std::string>>().swap(entries);
    ::malloc_trim(0);  // hand the freed entries back to the system
}

}  // namespace Tessel::Vela::LocalCloud
