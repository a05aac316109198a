/*
 * Renders the request as one line naming the service address, with the shortening left to
 * Util::ServerSuffix.
 */
#include "localize/data/RequestInfo.h"

#include "localize/Util.h"

namespace Tessel::Vela::Validation::Data {

std::string RequestInfo::ToString(std::string_view localizationDomain) const {
    return "CLS: " + Util::ServerSuffix(cls.ServerAddress, localizationDomain);
}

}  // namespace Tessel::Vela::Validation::Data
