/*
 * Resolves the API host, the version numbers and the status text of a map block storage service,
 * reusing the rules in CLSInfo.
 */
#include "service/BlocksInfo.h"

#include "service/CLSInfo.h"

namespace Tessel::Vela::Service {

void BlocksInfo::Reset(std::string_view newDomain, std::string_view apiVer) {
    domain = std::string(newDomain);
    apiVersionString = std::string(apiVer);
    // Needs apiVersionString set first: the default host depends on the major version parsed from
    // it.
    if (domain.empty()) domain = DefaultDomain(APIMajorVersion());
}

std::string BlocksInfo::DefaultDomain(std::int32_t apiVer) { return CLSInfo::ApiHost("armap", apiVer); }

// Text without a readable version counts as 0, which ApiHost answers with the unversioned label.
std::int32_t BlocksInfo::APIMajorVersion() const { return ApiMajorVersion(apiVersionString).ValueOrDefault(0); }

VersionNumber BlocksInfo::Version() const { return CLSInfo::ParseServiceVersion(VersionString, LatestVersion); }

std::string BlocksInfo::StatusString() const { return CLSInfo::StatusToString(Status); }

}  // namespace Tessel::Vela::Service
