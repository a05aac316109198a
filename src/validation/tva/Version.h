// Version: the version of an annotation document ("version") and of its extension declarations: the
// one version type (primitives/VersionNumber.h), read in its lenient form (VersionNumber::ParseLenient:
// components may carry white space and a sign). Version(0, 5) is "0.5". A value type.
#pragma once

#include "primitives/VersionNumber.h"

namespace Tessel::Vela::Tva {

using Version = Tessel::Vela::VersionNumber;

}  // namespace Tessel::Vela::Tva
