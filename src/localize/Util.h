// Util: small helpers of the validation tool shared by its scenes and records. This header holds the
// address shortening of result texts and the localization service domain it relies on; the session
// factory of the toolbars lives in localize/UtilSession.h, in the same namespace.
// ServerSuffix is a pure function; the domain setting is guarded, so any thread may call them.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Util {

// Shortens a localization service address for display. An address starting with "https://", an API
// label "cls", optionally "v", any decimal digits and "-api", then "." and the localization service
// domain, becomes "<label>" followed by the rest of the address ("https://clsv2-api.<domain>/loc" gives
// "<clsv2-api>/loc"). Any other address is returned unchanged. Case-sensitive.
std::string ServerSuffix(std::string_view address);

// The maker's localization service domain that ServerSuffix recognises: the one of the current
// network settings (the build setting VELA_LOCALIZATION_DOMAIN unless a settings file changed it).
std::string LocalizationDomain();
void SetLocalizationDomain(std::string_view domain);

}  // namespace Tessel::Vela::Validation::Util
