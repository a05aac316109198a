#include "net/RequestLog.h"

#include <strings.h>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;

RequestLog::RequestLog(std::filesystem::path path) {
    if (!path.empty()) file.open(path, std::ios::app | std::ios::binary);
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
    Json entry;
    entry["method"] = exchange.Method;
    entry["host"] = exchange.Host;
    entry["path"] = exchange.Path;
    entry["connection"] = exchange.Connection;
    Json query = Json::object();
    Json queryKeys = Json::array();
    for (const auto& [key, value] : exchange.Query) {
        queryKeys.push_back(key);
        if (!query.contains(key)) query[key] = IsSecretName(key) ? std::string(Redacted) : value;
    }
    entry["query"] = query;
    entry["queryKeys"] = queryKeys;
    Json headers = Json::array();
    for (const auto& header : exchange.Headers) headers.push_back(header.first);
    entry["headers"] = headers;
    if (!exchange.ContentType.empty()) entry["contentType"] = exchange.ContentType;
    Json formParts = Json::array();
    Json form = Json::object();
    Json files = Json::object();
    for (const auto& part : exchange.Form) {
        formParts.push_back(part.Name);
        if (part.IsFile()) {
            files[part.Name] =
                Json{{"fileName", part.FileName}, {"contentType", part.ContentType}, {"size", part.Content.size()}};
        } else if (!form.contains(part.Name)) {
            form[part.Name] = IsSecretName(part.Name) ? std::string(Redacted) : part.Content;
        }
    }
    entry["formParts"] = formParts;
    entry["form"] = form;
    entry["files"] = files;
    entry["status"] = status;
    entry["faults"] = faults;
    if (!localizer.empty()) entry["localizer"] = localizer;

    std::lock_guard guard(lock);
    int64_t sequence = nextSequence++;
    Json numbered;
    numbered["seq"] = sequence;
    for (auto& [key, value] : entry.items()) numbered[key] = value;
    if (file.is_open()) {
        file << numbered.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        file.flush();
    }
    entries.push_back(std::move(numbered));
    return sequence;
}

Json RequestLog::Entries(int64_t after) const {
    std::lock_guard guard(lock);
    Json list = Json::array();
    for (const auto& entry : entries)
        if (entry["seq"].get<int64_t>() > after) list.push_back(entry);
    return list;
}

void RequestLog::Clear() {
    std::lock_guard guard(lock);
    entries.clear();
}

}  // namespace Tessel::Vela::LocalCloud
