#include "net/RequestLog.h"

#include <malloc.h>
#include <strings.h>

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

}  // namespace

RequestLog::RequestLog(std::filesystem::path givenPath, RequestLogLimits givenLimits)
    : limits(givenLimits), path(std::move(givenPath)) {
    if (limits.MaxEntries < 1) limits.MaxEntries = 1;
    if (path.empty()) return;
    file = std::fopen(path.c_str(), "ae");
    if (file == nullptr) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    std::error_code ignored;
    fileBytes = std::filesystem::file_size(path, ignored);
}

RequestLog::~RequestLog() {
    if (file != nullptr) std::fclose(file);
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
    // The sequence number goes first; the rest is made outside the lock.
    const std::string rest = entry.dump(-1, ' ', false, Json::error_handler_t::replace);

    std::lock_guard guard(lock);
    const int64_t sequence = nextSequence++;
    std::string line = "{\"seq\":" + std::to_string(sequence) + "," + rest.substr(1);
    Append(line);
    entries.emplace_back(sequence, std::move(line));
    while (entries.size() > limits.MaxEntries) entries.pop_front();
    return sequence;
}

void RequestLog::Append(const std::string& line) {
    if (file == nullptr) return;
    if (fileBytes > 0 && fileBytes + line.size() + 1 > limits.MaxFileBytes) {
        std::fclose(file);
        std::error_code ignored;
        std::filesystem::rename(path, path.string() + ".1", ignored);
        file = std::fopen(path.c_str(), "ae");
        fileBytes = 0;
        if (file == nullptr) return;
    }
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);  // readers of the file see each entry once its answer has gone
    fileBytes += line.size() + 1;
}

Json RequestLog::Entries(int64_t after) const {
    std::lock_guard guard(lock);
    Json list = Json::array();
    for (const auto& [sequence, text] : entries)
        if (sequence > after) list.push_back(Json::parse(text));
    return list;
}

void RequestLog::Clear() {
    std::lock_guard guard(lock);
    std::deque<std::pair<int64_t, std::string>>().swap(entries);
    ::malloc_trim(0);  // hand the freed entries back to the system
}

}  // namespace Tessel::Vela::LocalCloud
