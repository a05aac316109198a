// RequestInfo: which localization service a request went to — its address and app id, copied from the
// tracker's service configuration when the answer arrived. The service's key and secret are never
// part of it. A plain record of a result record; the owner owns it. No thread affinity.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Data {

struct RequestInfo {
    struct CLS {
        std::string ServerAddress;
        std::string AppID;

        template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
            visit("ServerAddress", self.ServerAddress);
            visit("AppID", self.AppID);
        }

        bool operator==(const CLS&) const = default;
    };

    CLS cls;

    // Copies the address and app id of any service configuration that has ServerAddress and AppID
    // (the tracker's VelaLocalizationServiceConfig); nothing else of it.
    template <class ServiceConfig> static RequestInfo FromServiceConfig(const ServiceConfig& config) {
        return RequestInfo{CLS{config.ServerAddress, config.AppID}};
    }

    // "CLS: " + the service address, shortened when it is one of `localizationDomain`
    // (Util::ServerSuffix).
    std::string ToString(std::string_view localizationDomain) const;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) { visit("cls", self.cls); }

    bool operator==(const RequestInfo&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
