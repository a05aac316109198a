// BlocksInfo: a map block storage service of the signed-in account — the shared service record
// (ServiceRecord.h) with the trial flag. Its API is at host label "armap"; 4.0 is the latest version.
// A plain value; never written out whole (the access record holds the API secret).
#pragma once

#include "service/catalogue/ServiceRecord.h"
#include "service/versions/VersionNumber.h"

#include <string_view>

namespace Tessel::Vela::Service {

class BlocksInfo : public ServiceRecordOf<BlocksInfo> {
public:
    static constexpr std::string_view HostLabel = "armap";
    static constexpr VersionNumber LatestVersion{4, 0};

    bool IsTrail = false;  // a trial service

    BlocksInfo() = default;
    // Reset(domain, apiVer, apiDomainSuffix) on a fresh record.
    BlocksInfo(std::string_view domain, std::string_view apiVer, std::string_view apiDomainSuffix)
        : ServiceRecordOf(domain, apiVer, apiDomainSuffix) {}
};

}  // namespace Tessel::Vela::Service
