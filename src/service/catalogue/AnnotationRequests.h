// The signed requests of a localization service's annotation sets: one page of the list, one set,
// create, rename or replace, delete. Each is a CLSRequest whose query (or form) already holds
// "apiKey" and "appId"; Send adds the request's own entries in the order the server documents and
// signs them. Thread affinity: main thread.
#pragma once

#include "primitives/Optional.h"
#include "service/Network/ServiceRequest.h"

#include <cstdint>
#include <string>

namespace Tessel::Vela::Service {

class GetARAnnotationListRequest : public Network::CLSRequest {
public:
    using CLSRequest::CLSRequest;
    std::int32_t PageNum = 1;
    std::int32_t PageSize = 10;
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class GetARAnnotationRequest : public Network::CLSRequest {
public:
    using CLSRequest::CLSRequest;
    std::string ID;  // an empty id is sent as "---"
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class CreateARAnnotationRequest : public Network::CLSRequest {
public:
    using CLSRequest::CLSRequest;
    std::string Name;
    std::string TvaFile;             // bytes of the annotation document
    Optional<std::string> MetaFile;  // bytes of the companion file, when given
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class UpdateARAnnotationRequest : public Network::CLSRequest {
public:
    using CLSRequest::CLSRequest;
    std::string ID;  // an empty id is sent as "-"
    std::string Name;
    Optional<std::string> TvaFile;
    Optional<std::string> MetaFile;
    bool RemoveMetaFile = false;  // adds query "removeMetaFile" = "true"
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

class DeleteARAnnotationRequest : public Network::CLSRequest {
public:
    using CLSRequest::CLSRequest;
    std::string ID;  // an empty id is sent as "---"
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

}  // namespace Tessel::Vela::Service
