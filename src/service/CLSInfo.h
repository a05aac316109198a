// CLSInfo: a cloud localization service of the signed-in account — its app id, name, version and
// display name, the localization endpoint the AR tracker talks to, and the host of its API (annotation
// and map requests). A plain value; the access record it carries holds the API secret, so it is never
// written out whole.
#pragma once

#include "primitives/Optional.h"
#include "service/AccessInfo.h"
#include "service/CLSGroupInfo.h"
#include "service/VersionNumber.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

// Status set by the client itself when the authoring tool is too old for the service's version.
inline constexpr std::int32_t ToolTooOldStatus = std::numeric_limits<std::int32_t>::min();

class CLSInfo {
public:
    static constexpr VersionNumber LatestVersion{5, 0};

    AccessInfo Access;
    std::string AppID;
    std::string Name;
    std::string MappedVersion;
    std::string ServerAddress;
    std::int32_t Feature = 0;
    std::int32_t Status = 0;
    Optional<CLSGroupInfo> Group;
    std::string VersionString;
    std::string domain;
    std::string apiVersionString;

    CLSInfo() = default;
    CLSInfo(std::string_view domain, std::string_view apiVer) { Reset(domain, apiVer); }

    // Stores both; an empty domain becomes DefaultDomain(major number of apiVer).
    void Reset(std::string_view domain, std::string_view apiVer);
    // "cls" + ("v" + apiVer when apiVer >= 3) + the API domain suffix of the settings.
    static std::string DefaultDomain(std::int32_t apiVer);

    const std::string& Domain() const { return domain; }
    // The major number of apiVersionString (0 when it has none).
    std::int32_t APIMajorVersion() const;
    Optional<VersionNumber> APIVersion() const { return VersionNumber::TryParse(apiVersionString); }
    // "test" -> LatestVersion; a dotted version; anything else LatestVersion with a warning.
    VersionNumber Version() const;
    bool Accessible() const { return Status == 0 || Status == 1 || Status == 2; }
    std::string StatusString() const { return StatusToString(Status); }
    // "AC" for feature 1, else "".
    std::string FeatureString() const { return Feature == 1 ? "AC" : ""; }

    // The status text shared by services, block storage services and groups.
    static std::string StatusToString(std::int32_t status);
    // Version rule shared with BlocksInfo.
    static VersionNumber ParseServiceVersion(const std::string& text, VersionNumber latest);
    // The API host of a service kind: `label` ("cls", "armap"), then "v" + apiVer when apiVer >= 3, then
    // the API domain suffix of the network settings.
    static std::string ApiHost(std::string_view label, std::int32_t apiVer);
};

}  // namespace Tessel::Vela::Service
