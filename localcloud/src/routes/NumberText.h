// The numbers of a request's text fields ("frameTimestamp", "focalLength", "location", ...): the
// grammar of a JSON number — an optional minus, digits without a leading zero, an optional fraction
// and exponent; no plus sign, no hexadecimal, nan or inf — whose value is a finite double. An
// integer without fraction or exponent must fit in 64 bits, as JSON readers hold it. A value too small
// for a double (5e-324, 1e-400) is the nearest double, as a JSON reader makes it; one too large is
// refused. The client writes its numbers in this grammar and reads the same set of texts. Pure;
// thread-safe.
#pragma once

#include <string_view>

namespace Tessel::Vela::LocalCloud {

// True (with `value`) when `text` is a number of the grammar above.
bool ParseNumber(std::string_view text, double& value);

}  // namespace Tessel::Vela::LocalCloud
