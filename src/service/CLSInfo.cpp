/*
 * Holds the naming and version rules shared by localization and block storage services: how an API
 * host is put together, how a service version is read and how a status code is shown.
 */
#include "service/CLSInfo.h"

#include "engine/Log.h"
#include "service/NetworkSettings.h"

namespace Tessel::Vela::Service {

void CLSInfo::Reset(std::string_view newDomain, std::string_view apiVer) {
    domain = std::string(newDomain);
    apiVersionString = std::string(apiVer);
    // Runs after the version text is stored, because DefaultDomain takes the major version from
    // it.
    if (domain.empty()) domain = DefaultDomain(APIMajorVersion());
}

std::string CLSInfo::ApiHost(std::string_view label, std::int32_t apiVer) {
    std::string host(label);
    // Only version 3 and later appear in the host: "cls" gives "clsv3" plus the suffix for 3, but
    // plain "cls" plus the suffix for 2 or an unreadable version (0).
    if (apiVer >= 3) host += "v" + std::to_string(apiVer);
    return host + NetworkSettings::Current().apiDomainSuffix;
}

std::string CLSInfo::DefaultDomain(std::int32_t apiVer) { return ApiHost("cls", apiVer); }

std::int32_t CLSInfo::APIMajorVersion() const { return ApiMajorVersion(apiVersionString).ValueOrDefault(0); }

// Text that cannot be parsed counts as the latest version, so such a service passes minimum
// version checks up to `latest`. "test" does the same without a warning.
VersionNumber CLSInfo::ParseServiceVersion(const std::string& text, VersionNumber latest) {
    if (text == "test") return latest;
    if (const auto version = VersionNumber::TryParse(text); version.OnSome()) return version.Value();
    Engine::Log::Warning("cannot parse version {}, replace with {}", text, latest.ToString());
    return latest;
}

VersionNumber CLSInfo::Version() const { return ParseServiceVersion(VersionString, LatestVersion); }

std::string CLSInfo::StatusToString(std::int32_t status) {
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

}  // namespace Tessel::Vela::Service
