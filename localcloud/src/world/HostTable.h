// The host names a world serves and the kind of service behind each: one port answers them all and
// the Host header picks the service. Immutable after construction; safe to share between threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::LocalCloud {

enum class HostKind {
    Any,            // routes that answer on every host
    Admin,          // the admin interface (fault rules, request log), behind a token
    AccountPortal,  // sign-in and rights
    DevCenter,      // service lists, block storage pages, high-definition panorama list
    AnonymousInfo,  // public service info
    VersionTable,   // version-name tables
    Download,       // authoring tool table, annotation documents
    ServiceApi,     // "<service>-api" hosts: annotation sets, map lists, blocks
    Localization,   // the localization endpoint
    Unknown,
};

struct HostNames {
    std::string AccountPortal = "account.vela.example";
    std::string DevCenter = "devcenter.vela.example";
    std::string AnonymousInfo = "info.vela.example";
    std::string VersionTable = "versions.vela.example";
    std::string Download = "download.vela.example";
    std::string ApiDomainSuffix = "-api.vela.example";  // service API hosts end with it
    std::string Localization = "cls.vela.example";
    std::string Admin = "admin.vela.example";
};

class HostTable {
public:
    explicit HostTable(HostNames names);

    HostKind Classify(std::string_view host) const;
    const HostNames& Names() const { return names; }

    // Default API host of a service word ("cls", "armap") for an API major version: the word, then
    // "v" and the version when it is 3 or more, then the API domain suffix.
    std::string DefaultApiHost(const std::string& serviceWord, int apiMajor) const;

    // Names the server certificate must cover: every host, and a wildcard for each parent domain.
    std::vector<std::string> CertificateNames(const std::vector<std::string>& extraHosts) const;

private:
    HostNames names;
};

}  // namespace Tessel::Vela::LocalCloud
