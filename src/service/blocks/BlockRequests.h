// The signed requests of the map block listing: the map list of a localization service (a CLSRequest;
// "/cls/map/list" up to API version 2, "/cls/v4/list" from 3), and the block list, block information
// and block-frame panorama of a block storage service (BlocksRequests that need API version 3 or more:
// with less, Send throws UnsupportedApiVersion and sends nothing). Thread affinity: main thread.
#pragma once

#include "primitives/Optional.h"
#include "service/Network/ServiceRequest.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Tessel::Vela::Service {

class UnsupportedApiVersion : public std::invalid_argument {
public:
    explicit UnsupportedApiVersion(std::int32_t apiVer);
};

class GetCLSMapListRequest : public Network::CLSRequest {
public:
    using CLSRequest::CLSRequest;
    std::int32_t PageNo = 1;
    std::int32_t Limit = 10;
    Optional<std::string> Filter;  // empty or "" sends no "searchParam"

    // {"name":f,"mapId":f,"tag":f,"auxiliaryId":f} with the filter as a JSON string.
    static std::string SearchParam(const std::string& filter);
    std::string Address() const;
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class GetBlockListRequest : public Network::BlocksRequest {
public:
    using BlocksRequest::BlocksRequest;
    std::int32_t PageNum = 1;
    std::int32_t PageSize = 10;
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class GetBlockInfoRequest : public Network::BlocksRequest {
public:
    using BlocksRequest::BlocksRequest;
    std::string Uuid;
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class GetBlockPanoInfoRequest : public Network::BlocksRequest {
public:
    using BlocksRequest::BlocksRequest;
    std::string BlockUuid;
    std::string PoseKey;
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

}  // namespace Tessel::Vela::Service
