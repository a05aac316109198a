// BlocksInfo: a map block storage service of the signed-in account — the shared service record
// (ServiceRecord.h) with the trial flag. Its API is at host label "armap"; 4.0 is the latest version.
// A plain value; never written out whole (the access record holds the API secret).
#pragma once

#include "service/ServiceRecord.h"
#include "service/VersionNumber.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

class BlocksInfo : public ServiceRecord {
public:
    static constexpr std::string_view HostLabel = "armap";
    static constexpr VersionNumber LatestVersion{4, 0};

    bool IsTrail = false;  // a trial service

    BlocksInfo() = default;
    BlocksInfo(std::string_view domain, std::string_view apiVer, std::string_view apiDomainSuffix) {
        Reset(domain, apiVer, apiDomainSuffix);
    }

    // Stores both; an empty domain becomes DefaultDomain(major number of apiVer, apiDomainSuffix).
    void Reset(std::string_view domain, std::string_view apiVer, std::string_view apiDomainSuffix) {
        ServiceRecord::Reset(HostLabel, domain, apiVer, apiDomainSuffix);
    }
    // "armap" + ("v" + apiVer when apiVer >= 3) + apiDomainSuffix.
    static std::string DefaultDomain(std::int32_t apiVer, std::string_view apiDomainSuffix) {
        return ApiHost(HostLabel, apiVer, apiDomainSuffix);
    }

    // "test" -> LatestVersion; a dotted version; anything else LatestVersion with a warning.
    VersionNumber Version() const { return ParseServiceVersion(VersionString, LatestVersion); }
};

}  // namespace Tessel::Vela::Service
