// Writing JSON text straight into a string, for the request log, which writes one entry per request
// and cannot afford a document tree each time. Strings come out as JSON strings whatever bytes they
// hold: quotes, backslashes and control characters escaped, bytes that are not UTF-8 replaced by
// U+FFFD. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace Tessel::Vela::LocalCloud
