#include "service/Network/ServiceRequest.h"

#include "service/catalogue/BlocksInfo.h"
#include "service/catalogue/CLSInfo.h"

namespace Tessel::Vela::Service::Network {

std::string CLSRequest::DefaultDomain() const { return CLSInfo::DefaultDomain(APIVer, apiDomainSuffix); }

std::string BlocksRequest::DefaultDomain() const { return BlocksInfo::DefaultDomain(APIVer, apiDomainSuffix); }

}  // namespace Tessel::Vela::Service::Network
