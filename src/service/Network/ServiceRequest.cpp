#include "service/Network/ServiceRequest.h"

#include "service/BlocksInfo.h"
#include "service/CLSInfo.h"
#include "service/NetworkSettings.h"

namespace Tessel::Vela::Service::Network {

std::string CLSRequest::DefaultDomain() const {
    return CLSInfo::DefaultDomain(APIVer, NetworkSettings::Current().apiDomainSuffix);
}

std::string BlocksRequest::DefaultDomain() const {
    return BlocksInfo::DefaultDomain(APIVer, NetworkSettings::Current().apiDomainSuffix);
}

}  // namespace Tessel::Vela::Service::Network
