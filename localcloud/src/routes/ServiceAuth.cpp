#include "routes/ServiceAuth.h"

#include "routes/Replies.h"
#include "routes/Signature.h"

#include <set>

namespace Tessel::Vela::LocalCloud {

namespace {

std::optional<Reply> CheckEntries(const ServiceContext& context, const NameValueList& entries, const Account& account) {
    std::set<std::string> seen;
    for (const auto& entry : entries)
        if (!seen.insert(entry.first).second) return CloudError(400, "duplicate parameter " + entry.first);
    if (auto refusal =
            VerifySignedEntries(entries, account.ApiSecret, NowMilliseconds(), context.TheWorld.TimestampToleranceMs))
        return CloudError(401, *refusal);
    return std::nullopt;
}

const std::string* Find(const NameValueList& entries, const char* key) {
    for (const auto& [name, value] : entries)
        if (name == key) return &value;
    return nullptr;
}

}  // namespace

std::optional<Reply> AuthenticateQuery(const ServiceContext& context, const Exchange& exchange, SignedCaller& caller) {
    const std::string* apiKey = exchange.QueryValue("apiKey");
    if (apiKey == nullptr || apiKey->empty()) return CloudError(401, "missing apiKey");
    const Account* account = context.TheWorld.FindAccountByApiKey(*apiKey);
    if (account == nullptr) return CloudError(401, "invalid apiKey");
    if (auto refusal = CheckEntries(context, exchange.Query, *account)) return refusal;
    caller.Caller = account;
    return std::nullopt;
}

std::optional<Reply> AuthenticateForm(const ServiceContext& context, const Exchange& exchange, SignedCaller& caller) {
    if (!exchange.IsMultipart) return CloudError(400, "expected a multipart/form-data body");
    NameValueList textParts;
    for (const auto& part : exchange.Form)
        if (!part.IsFile()) textParts.emplace_back(part.Name, part.Content);
    const Account* account = caller.Caller;
    if (account == nullptr) {
        const std::string* apiKey = Find(textParts, "apiKey");
        if (apiKey == nullptr || apiKey->empty()) return CloudError(401, "missing apiKey");
        account = context.TheWorld.FindAccountByApiKey(*apiKey);
        if (account == nullptr) return CloudError(401, "invalid apiKey");
    }
    if (auto refusal = CheckEntries(context, textParts, *account)) return refusal;
    caller.Caller = account;
    return std::nullopt;
}

std::optional<Reply> FindOwnedService(const ServiceContext& context, const Exchange& exchange,
                                      const SignedCaller& caller, const std::string& appId,
                                      const LocalizationService*& service) {
    if (appId.empty()) return CloudError(400, "missing appId");
    service = context.TheWorld.FindService(appId);
    // A service is only known on its own API host.
    if (service == nullptr || service->Domain != exchange.Host) return CloudError(404, "app not found");
    if (service->Owner != caller.Caller->Username) return CloudError(403, "no access to this app");
    return std::nullopt;
}

std::optional<Reply> FindOwnedBlockService(const ServiceContext& context, const Exchange& exchange,
                                           const SignedCaller& caller, const std::string& appId,
                                           const BlockStorageService*& service) {
    if (appId.empty()) return CloudError(400, "missing appId");
    // Block storage answers on "armapv<N>" hosts with N >= 3.
    const std::string& suffix = context.Hosts.Names().ApiDomainSuffix;
    const std::string& host = exchange.Host;
    std::string word = host.substr(0, host.size() - suffix.size());
    bool blockHost = word.rfind("armapv", 0) == 0 && ApiMajor(word.substr(6)) >= 3 &&
                     word.substr(6) == std::to_string(ApiMajor(word.substr(6)));
    if (!blockHost) return CloudError(404, "not found");
    service = context.TheWorld.FindBlockService(appId);
    if (service == nullptr) return CloudError(404, "app not found");
    if (service->Owner != caller.Caller->Username) return CloudError(403, "no access to this app");
    if (ApiMajor(service->ApiVer) < 3) return CloudError(400, "unsupported api version " + service->ApiVer);
    return std::nullopt;
}

std::optional<Reply> RequirePositiveQueryInt(const Exchange& exchange, const char* key, int64_t& value) {
    const std::string* text = exchange.QueryValue(key);
    if (text == nullptr) return CloudError(400, std::string("missing ") + key);
    bool digits = !text->empty() && text->size() <= 10;
    for (char c : *text) digits = digits && c >= '0' && c <= '9';
    if (!digits) return CloudError(400, std::string("invalid ") + key);
    int64_t parsed = std::stoll(*text);
    if (parsed < 1 || parsed > 2147483647) return CloudError(400, std::string("invalid ") + key);
    value = parsed;
    return std::nullopt;
}

int64_t PageCount(int64_t total, int64_t size) { return (total + size - 1) / size; }

}  // namespace Tessel::Vela::LocalCloud
