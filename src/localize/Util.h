// Util: small helpers of the validation tool shared by its scenes and records. This header holds the
// address shortening of result texts; the session factory of the toolbars lives in
// localize/UtilSession.h, in the same namespace. A pure function: any thread may call it.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Util {

// Shortens a localization service address for display. An address starting with "https://", an API
// label "cls", optionally "v", any decimal digits and "-api", then "." and `localizationDomain` (the
// network settings' one), becomes "<label>" followed by the rest of the address
// ("https://clsv2-api.<domain>/loc" gives "<clsv2-api>/loc"). Any other address is returned
// unchanged. Case-sensitive; the domain is literal text.
std::string ServerSuffix(std::string_view address, std::string_view localizationDomain);

}  // namespace Tessel::Vela::Validation::Util
