// Requests to the developer centre and the account portal that are not signed: the base
// DevCenterRequest (token, host override) and the fixed-address requests built on it — the service
// lists, the public service info, the version-name tables and the high-definition panorama list —
// plus the sign-in request. Each takes the hosts it talks to from the network settings it is built
// with. Every Send builds a fresh HTTP request; the token travels in the query (percent-encoded) and
// is never logged. Thread affinity: main thread.
#pragma once

#include "service/Network/WebRequest.h"
#include "service/NetworkSettings.h"

#include <cstdint>
#include <string>

namespace Tessel::Vela::Service::Network {

enum class ServiceType : std::int32_t { VelaCLS = 0, VelaBlocks = 1 };

class DevCenterRequest : public WebRequest {
public:
    explicit DevCenterRequest(const NetworkSettings& settings) : devCenterHost(settings.devCenter) {}

    std::string Token;
    std::string Domain;

    // Domain when it is not empty, else the developer-centre host of the settings.
    std::string GetDomain() const { return Domain.empty() ? devCenterHost : Domain; }

protected:
    // Creates the GET request of `url` and sends it.
    bool SendGet(std::string url, FinishedCallback completed, ProgressCallback progress);

private:
    std::string devCenterHost;
};

// The service groups with their localization services (VelaCLS), or one page of block storage
// services (VelaBlocks). Any other type throws std::invalid_argument "Unsupported service <type>".
class GetVelaServiceList : public DevCenterRequest {
public:
    using DevCenterRequest::DevCenterRequest;
    ServiceType Type = ServiceType::VelaCLS;
    std::int32_t Page = 1;
    std::int32_t Size = 10;

    std::string Url() const;
    bool Send(FinishedCallback completed, ProgressCallback progress) override;
};

// The public info of one service, by app id, from the anonymous service-info host.
class GetAnonymousServiceInfo : public DevCenterRequest {
public:
    explicit GetAnonymousServiceInfo(const NetworkSettings& settings)
        : DevCenterRequest(settings), anonymousInfoHost(settings.anonymousInfo) {}

    ServiceType Type = ServiceType::VelaCLS;
    std::string AppId;

    std::string Url() const;
    bool Send(FinishedCallback completed, ProgressCallback progress) override;

private:
    std::string anonymousInfoHost;
};

// A version-name table ("cls", "armap" or "product") from the version-table host.
class GetVersionTableRequest : public WebRequest {
public:
    GetVersionTableRequest(std::string name, const NetworkSettings& settings)
        : Name(std::move(name)), versionTableHost(settings.versionTable) {}
    std::string Name;

    std::string Url() const;
    bool Send(FinishedCallback completed, ProgressCallback progress) override;

private:
    std::string versionTableHost;
};

// The list of block storage services with high-definition panoramas.
class GetBlocksPanoramaHDRequest : public DevCenterRequest {
public:
    using DevCenterRequest::DevCenterRequest;
    std::string Url() const;
    bool Send(FinishedCallback completed, ProgressCallback progress) override;
};

// Sign-in to the account portal: a POST of the form table as application/x-www-form-urlencoded.
class LoginRequest : public WebRequest {
public:
    // Address: the account portal's sign-in address.
    explicit LoginRequest(const NetworkSettings& settings);
    std::string Address;
    StringTable Form;

    // The url-encoded body: entries in insertion order, keys and values percent-encoded.
    std::string EncodedForm() const;
    // Always starts the exchange and returns true.
    bool Send(FinishedCallback completed, ProgressCallback progress) override;
};

}  // namespace Tessel::Vela::Service::Network
