// The signature of a signed cloud-service request, the one the service client and the Vela tracker
// both put on the wire: SHA-256 over the fields sorted by key in byte order (fields with equal keys
// keep their order), each key immediately followed by its raw value, then the secret — written as 64
// lowercase hexadecimal digits. Pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Tessel::Vela {

using SignedField = std::pair<std::string, std::string>;

std::string RequestSignature(std::span<const SignedField> fields, std::string_view secret);

// Lowercase hexadecimal SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);

}  // namespace Tessel::Vela
