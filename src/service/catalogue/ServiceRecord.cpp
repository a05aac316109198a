#include "service/catalogue/ServiceRecord.h"

#include "base/Log.h"

namespace Tessel::Vela::Service {

std::string ApiHost(std::string_view label, std::int32_t apiVer, std::string_view apiDomainSuffix) {
    std::string host(label);
    if (apiVer >= 3) host += "v" + std::to_string(apiVer);
    return host.append(apiDomainSuffix);
}

std::string ServiceStatusText(std::int32_t status) {
    switch (status) {
    case 1: return "使用中";
    case 2: return "即将到期";
    case 3: return "已过期";
    case 4: return "已停用";
    case 6: return "开通中";
    case 7: return "开通失败";
    case 8: return "等待开通";
    case 10: return "已归档";
    case ToolTooOldStatus: return "工具版本过低";
    default: return "Unknown";
    }
}

VersionNumber ParseServiceVersion(const std::string& text, VersionNumber latest) {
    if (text == "test") return latest;
    if (const auto version = VersionNumber::TryParse(text); version.OnSome()) return version.Value();
    Engine::Log::Warning("cannot parse version {}, replace with {}", text, latest.ToString());
    return latest;
}

void ServiceRecord::Reset(std::string_view label, std::string_view newDomain, std::string_view apiVer,
                          std::string_view apiDomainSuffix) {
    domain = std::string(newDomain);
    apiVersionString = std::string(apiVer);
    if (domain.empty()) domain = ApiHost(label, APIMajorVersion(), apiDomainSuffix);
}

}  // namespace Tessel::Vela::Service
