// CloudServiceRequestHelper: the signature and time stamp of signed cloud-service requests. The
// signature is base/RequestSignature.h's over the table's entries. Pure functions (apart from reading
// the clock), thread-safe.
#pragma once

#include "service/Network/OrderedTable.h"

#include <string>
#include <string_view>

namespace Tessel::Vela::Service::Network {

class CloudServiceRequestHelper {
public:
    static std::string GenerateSignature(const StringTable& table, std::string_view secret);
    // Current UTC time in milliseconds since 1970-01-01T00:00:00Z, as a decimal integer.
    static std::string GetTimestamp();
};

}  // namespace Tessel::Vela::Service::Network
