// Small helpers for URL text: percent-encoding of query keys and values (RFC 3986 unreserved
// characters stay as they are) and a redacted form of an address for log lines, in which the values of
// query entries that carry credentials are replaced. Pure functions, thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Engine {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hexadecimal).
std::string PercentEncode(std::string_view text);

// Decodes %XX sequences (and '+' as a space when `plusIsSpace`); malformed sequences stay as they are.
std::string PercentDecode(std::string_view text, bool plusIsSpace = false);

// The address with credentials removed, safe for a log line: user information before the host is
// dropped and the values of the query entries token, password, secret, apiSecret, signature and
// access_token (compared without regard to case) read "***". Everything else is kept.
std::string RedactUrl(std::string_view url);

}  // namespace Tessel::Engine
