// Signed requests to one cloud service: CLSRequest (a localization service) and BlocksRequest (a map
// block storage service). Both carry the API version of the service, a query table that starts with
// "apiKey" and "appId", the service's host override and the API secret that signs the query or form.
// The secret never goes on the wire. Without a host override a request goes to the default host of its
// kind with the API domain suffix of the network settings it is built with. Thread affinity: main thread.
#pragma once

#include "service/Network/CloudServiceRequest.h"
#include "service/NetworkSettings.h"
#include "service/catalogue/ServiceRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tessel::Vela::Service::Network {

// What CLSRequest and BlocksRequest share; they differ only in the default host.
class ServiceRequest : public CloudServiceRequest {
public:
    ServiceRequest(std::int32_t apiVer, const NetworkSettings& settings)
        : APIVer(apiVer), apiDomainSuffix(settings.apiDomainSuffix) {}

    const std::int32_t APIVer;
    StringTable Query;
    std::string Domain;
    std::string ApiSecret;

    // Set query entry "apiKey" / "appId" (again: the value is replaced in place).
    void ApiKey(std::string value) { Query.Set("apiKey", std::move(value)); }
    void AppId(std::string value) { Query.Set("appId", std::move(value)); }

    // Domain when it is not empty, else the default host of the service kind for APIVer.
    std::string GetDomain() const { return Domain.empty() ? DefaultDomain() : Domain; }

protected:
    virtual std::string DefaultDomain() const = 0;
    const std::string apiDomainSuffix;
};

class CLSRequest : public ServiceRequest {
public:
    using ServiceRequest::ServiceRequest;

protected:
    std::string DefaultDomain() const override;
};

class BlocksRequest : public ServiceRequest {
public:
    using ServiceRequest::ServiceRequest;

protected:
    std::string DefaultDomain() const override;
};

// A request of the service `record` with its API version, keys, app id and host set.
template <class Request>
std::shared_ptr<Request> MakeServiceRequest(const ServiceRecord& record, const NetworkSettings& settings) {
    auto request = std::make_shared<Request>(record.APIMajorVersion(), settings);
    request->ApiKey(record.Access.APIKey);
    request->ApiSecret = record.Access.APISecret;
    request->AppId(record.AppID);
    request->Domain = record.domain;
    return request;
}

}  // namespace Tessel::Vela::Service::Network
