// BlocksInfo: a map block storage service of the signed-in account. Same rules as CLSInfo with the
// service word "armap" in the default host and 4.0 as the latest version. A plain value.
#pragma once

#include "service/AccessInfo.h"
#include "service/VersionNumber.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

class BlocksInfo {
public:
    static constexpr VersionNumber LatestVersion{4, 0};

    AccessInfo Access;
    std::string AppID;
    std::string Name;
    std::string MappedVersion;
    bool IsTrail = false;
    std::int32_t Status = 0;
    std::string VersionString;
    std::string domain;
    std::string apiVersionString;

    BlocksInfo() = default;
    BlocksInfo(std::string_view domain, std::string_view apiVer) { Reset(domain, apiVer); }

    void Reset(std::string_view domain, std::string_view apiVer);
    // "armap" + ("v" + apiVer when apiVer >= 3) + the API domain suffix of the settings.
    static std::string DefaultDomain(std::int32_t apiVer);

    const std::string& Domain() const { return domain; }
    std::int32_t APIMajorVersion() const;
    Optional<VersionNumber> APIVersion() const { return VersionNumber::TryParse(apiVersionString); }
    VersionNumber Version() const;
    bool Accessible() const { return Status == 0 || Status == 1 || Status == 2; }
    std::string StatusString() const;
};

}  // namespace Tessel::Vela::Service
