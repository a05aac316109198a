#include "service/catalogue/MapValidationToolConfig.h"

namespace Tessel::Vela::Toolbox {

std::string MapValidationToolConfig::ServerSuffix(std::int32_t version, bool useGPU) {
    return "/v" + std::to_string(version) + (version <= 3 && useGPU ? "/gpu" : "");
}

std::string MapValidationToolConfig::ServerAddress(std::int32_t version, std::int32_t apiVer, bool useGPU,
                                                   std::string_view apiDomainSuffix) {
    return "https://" + Service::CLSInfo::DefaultDomain(apiVer, apiDomainSuffix) + ServerSuffix(version, useGPU);
}

}  // namespace Tessel::Vela::Toolbox
