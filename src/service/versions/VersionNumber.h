// The service client's use of the one version type (primitives/VersionNumber.h), and the major
// number of a service's API version text.
#pragma once

#include "primitives/Optional.h"
#include "primitives/VersionNumber.h"

#include <cstdint>
#include <string_view>

namespace Tessel::Vela::Service {

using Tessel::Vela::VersionNumber;

// The major number of an API version text: the first component of a dotted version, or the value of
// a bare decimal number such as "3"; empty for anything else.
Optional<std::int32_t> ApiMajorVersion(std::string_view text);

}  // namespace Tessel::Vela::Service
