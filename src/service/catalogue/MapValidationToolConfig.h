// MapValidationToolConfig: the localization target the user chose in the validation menu — the
// service, the annotation set (empty: validate without annotations) and the server address typed to
// replace the service's own (empty: none given). A record made fresh for each choice and never
// changed after it is stored in GlobalConfig::SelectedConfig, hence shared as a pointer to const.
//
// The static helpers compose a localization server address from a service version; the app itself
// takes the address from CLSInfo and keeps them for tools and tests.
// Thread affinity: none (a value).
#pragma once

#include "primitives/Optional.h"
#include "service/catalogue/AnnotationData.h"
#include "service/catalogue/CLSInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Toolbox {

class MapValidationToolConfig {
public:
    Optional<Service::CLSInfo> CLSInfo;
    Optional<Service::AnnotationData> Annotation;
    Optional<std::string> CLSAddressReplacement;

    // "/v<version>", followed by "/gpu" when version <= 3 and useGPU (no GPU path above version 3).
    static std::string ServerSuffix(std::int32_t version, bool useGPU);
    // "https://" + the cloud-localization API host of apiVer (versioned from API 3 on, as every
    // service API host is, ending in the settings' apiDomainSuffix) + ServerSuffix(version, useGPU).
    static std::string ServerAddress(std::int32_t version, std::int32_t apiVer, bool useGPU,
                                     std::string_view apiDomainSuffix);
};

}  // namespace Tessel::Vela::Toolbox
