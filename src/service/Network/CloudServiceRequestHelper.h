// CloudServiceRequestHelper: the signature and time stamp of signed cloud-service requests.
// The signature is SHA-256 over the table's keys in ascending byte order, each key immediately
// followed by its raw value, then the secret — written as 64 lowercase hexadecimal digits.
// Pure functions (apart from reading the clock), thread-safe.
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
    // Lowercase hexadecimal SHA-256 of `text`.
    static std::string Sha256Hex(std::string_view text);
};

}  // namespace Tessel::Vela::Service::Network
