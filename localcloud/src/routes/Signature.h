// Request signatures of the cloud's service APIs, checked the way the real services check them:
// the signed entries sorted by key in byte order, each key followed by its value with nothing in
// between, then the account's API secret, hashed with SHA-256 and written as 64 lower-case
// hexadecimal digits. "timestamp" (UTC milliseconds) must lie within the world's tolerance of the
// server's clock. Pure functions; thread-safe.
#pragma once

#include "routes/Exchange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

// Lower-case hexadecimal SHA-256 of `text`.
std::string Sha256Hex(const std::string& text);
// `bytes` as lower-case hexadecimal digits, two per byte.
std::string LowerHex(std::string_view bytes);

// The signature of `entries` (any "signature" entry is left out) under `secret`.
std::string ComputeSignature(const NameValueList& entries, const std::string& secret);

// Checks one signed table (query entries or the text parts of a form). Returns the reason of the
// refusal, or nothing when the table is signed correctly and its timestamp is fresh.
std::optional<std::string> VerifySignedEntries(const NameValueList& entries, const std::string& secret, int64_t nowMs,
                                               int64_t toleranceMs);

// PBKDF2-HMAC-SHA256 of `password`; `length` bytes.
std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, int iterations, size_t length = 32);

// Compares without an early exit, so the time taken does not reveal where two values differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace Tessel::Vela::LocalCloud
