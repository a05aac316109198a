// ServiceRecord: what every cloud service record of the signed-in account holds — its access record,
// app id, name, version texts, status and the host of its API — and the rules the service kinds
// share: the API host of a kind, the version rule and the status text. ServiceRecordOf<Kind> adds the
// members spelled from a kind's HostLabel and LatestVersion; CLSInfo (a localization service) and
// BlocksInfo (a map block storage service) derive from it and add their own members. A plain value;
// the access record holds the API secret, so a record is never written out whole. No thread affinity.
#pragma once

#include "primitives/Optional.h"
#include "service/account/AccessInfo.h"
#include "service/versions/VersionNumber.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

// Status set by the client itself when the authoring tool is too old for the service's version.
inline constexpr std::int32_t ToolTooOldStatus = std::numeric_limits<std::int32_t>::min();

// The API host of a service kind: `label` ("cls", "armap"), then "v" + apiVer when apiVer >= 3, then
// `apiDomainSuffix` (the network settings' one).
std::string ApiHost(std::string_view label, std::int32_t apiVer, std::string_view apiDomainSuffix);

// The status text shared by services, block storage services and groups.
std::string ServiceStatusText(std::int32_t status);

// A service's version: "test" -> latest; a dotted version; anything else latest, with a warning.
VersionNumber ParseServiceVersion(const std::string& text, VersionNumber latest);

class ServiceRecord {
public:
    AccessInfo Access;
    std::string AppID;
    std::string Name;
    std::string MappedVersion;
    std::int32_t Status = 0;
    std::string VersionString;
    std::string domain;
    std::string apiVersionString;

    const std::string& Domain() const { return domain; }
    // The major number of apiVersionString (0 when it has none).
    std::int32_t APIMajorVersion() const { return ApiMajorVersion(apiVersionString).ValueOrDefault(0); }
    Optional<VersionNumber> APIVersion() const { return VersionNumber::TryParse(apiVersionString); }
    // Status 0, 1 or 2.
    bool Accessible() const { return Status == 0 || Status == 1 || Status == 2; }
    std::string StatusString() const { return ServiceStatusText(Status); }

protected:
    ServiceRecord() = default;

    // Stores both; an empty domain becomes ApiHost(label, major number of apiVer, apiDomainSuffix).
    void Reset(std::string_view label, std::string_view newDomain, std::string_view apiVer,
               std::string_view apiDomainSuffix);
};

// The record of one service kind: `Kind` names `static constexpr std::string_view HostLabel` and
// `static constexpr VersionNumber LatestVersion`.
template <class Kind> class ServiceRecordOf : public ServiceRecord {
public:
    // Stores both; an empty domain becomes DefaultDomain(major number of apiVer, apiDomainSuffix).
    void Reset(std::string_view newDomain, std::string_view apiVer, std::string_view apiDomainSuffix) {
        ServiceRecord::Reset(Kind::HostLabel, newDomain, apiVer, apiDomainSuffix);
    }
    // HostLabel + ("v" + apiVer when apiVer >= 3) + apiDomainSuffix.
    static std::string DefaultDomain(std::int32_t apiVer, std::string_view apiDomainSuffix) {
        return ApiHost(Kind::HostLabel, apiVer, apiDomainSuffix);
    }
    // "test" -> LatestVersion; a dotted version; anything else LatestVersion with a warning.
    VersionNumber Version() const { return ParseServiceVersion(VersionString, Kind::LatestVersion); }

protected:
    ServiceRecordOf() = default;
    ServiceRecordOf(std::string_view newDomain, std::string_view apiVer, std::string_view apiDomainSuffix) {
        Reset(newDomain, apiVer, apiDomainSuffix);
    }
};

}  // namespace Tessel::Vela::Service
