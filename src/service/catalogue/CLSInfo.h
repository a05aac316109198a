// CLSInfo: a cloud localization service of the signed-in account — the shared service record
// (ServiceRecord.h) with the localization endpoint the AR tracker talks to, the feature flag and the
// group it was listed in. Its API (annotation and map requests) is at host label "cls"; 5.0 is the
// latest version. A plain value; never written out whole (the access record holds the API secret).
#pragma once

#include "primitives/Optional.h"
#include "service/catalogue/CLSGroupInfo.h"
#include "service/catalogue/ServiceRecord.h"
#include "service/versions/VersionNumber.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

class CLSInfo : public ServiceRecordOf<CLSInfo> {
public:
    static constexpr std::string_view HostLabel = "cls";
    static constexpr VersionNumber LatestVersion{5, 0};

    std::string ServerAddress;
    std::int32_t Feature = 0;
    Optional<CLSGroupInfo> Group;

    CLSInfo() = default;
    // Reset(domain, apiVer, apiDomainSuffix) on a fresh record.
    CLSInfo(std::string_view domain, std::string_view apiVer, std::string_view apiDomainSuffix)
        : ServiceRecordOf(domain, apiVer, apiDomainSuffix) {}

    // "AC" for feature 1, else "".
    std::string FeatureString() const { return Feature == 1 ? "AC" : ""; }
};

}  // namespace Tessel::Vela::Service
