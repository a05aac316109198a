#include "world/HostTable.h"

#include <algorithm>
#include <set>

namespace Tessel::Vela::LocalCloud {

HostTable::HostTable(HostNames names) : names(std::move(names)) {}

HostKind HostTable::Classify(std::string_view host) const {
    if (host == names.AccountPortal) return HostKind::AccountPortal;
    if (host == names.DevCenter) return HostKind::DevCenter;
    if (host == names.AnonymousInfo) return HostKind::AnonymousInfo;
    if (host == names.VersionTable) return HostKind::VersionTable;
    if (host == names.Download) return HostKind::Download;
    if (host == names.Localization) return HostKind::Localization;
    if (host == names.Admin) return HostKind::Admin;
    const auto& suffix = names.ApiDomainSuffix;
    if (host.size() > suffix.size() && host.ends_with(suffix)) return HostKind::ServiceApi;
    return HostKind::Unknown;
}

std::string HostTable::DefaultApiHost(const std::string& serviceWord, int apiMajor) const {
    std::string host = serviceWord;
    if (apiMajor >= 3) host += "v" + std::to_string(apiMajor);
    return host + names.ApiDomainSuffix;
}

std::vector<std::string> HostTable::CertificateNames(const std::vector<std::string>& extraHosts) const {
    std::set<std::string> all = {"*.vela.example", "vela.example"};
    std::vector<std::string> hosts = {names.AccountPortal, names.DevCenter,    names.AnonymousInfo, names.VersionTable,
                                      names.Download,      names.Localization, names.Admin};
    hosts.insert(hosts.end(), extraHosts.begin(), extraHosts.end());
    // API hosts are "<word>" + suffix; the suffix after its first dot is their parent domain.
    auto suffixDot = names.ApiDomainSuffix.find('.');
    if (suffixDot != std::string::npos && suffixDot + 1 < names.ApiDomainSuffix.size())
        all.insert("*." + names.ApiDomainSuffix.substr(suffixDot + 1));
    for (const auto& host : hosts) {
        if (host.empty()) continue;
        all.insert(host);
        auto dot = host.find('.');
        if (dot != std::string::npos && host.find('.', dot + 1) != std::string::npos)
            all.insert("*." + host.substr(dot + 1));
    }
    return {all.begin(), all.end()};
}

}  // namespace Tessel::Vela::LocalCloud
