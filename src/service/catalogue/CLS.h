// CLS: the client of one cloud localization service — its annotation sets (list a page, get, create,
// rename, replace, delete) and its maps (GetBlocks, each map completed by the block information of the
// block storage service that holds it). Every operation runs the preparation (RequestWrapper) first
// and reports failure through its callback (empty values or false), never by throwing.
//
// Requests are signed with the service's API secret (Info.Access.APISecret) and sent to its API host
// (Info.domain). The network settings give the hosts of the preparation and the API domain suffix of
// requests without a host. The client holds only its inputs; callbacks capture copies.
// Thread affinity: main thread; callbacks run in the Invoker's walk.
#pragma once

#include "primitives/Optional.h"
#include "service/catalogue/AnnotationData.h"
#include "service/blocks/BlockAnswerCollector.h"
#include "service/blocks/BlockClusterData.h"
#include "service/catalogue/CLSInfo.h"
#include "service/Network/PageInfo.h"
#include "service/NetworkSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

class CLS {
public:
    using AnnotationListCallback =
        std::function<void(Optional<std::vector<AnnotationData>>, Optional<Network::PageInfo>)>;
    using AnnotationCallback = std::function<void(Optional<AnnotationData>)>;
    using DoneCallback = std::function<void(bool)>;
    using BlocksCallback = std::function<void(Optional<std::vector<BlockClusterData>>, Optional<Network::PageInfo>)>;

    CLS(CLSInfo info, bool isStudio, NetworkSettings settings)
        : Info(std::move(info)), isStudio(isStudio), settings(std::move(settings)) {}

    CLSInfo Info;

    // One page (page.No, page.Size); without a page: page 1 with the largest page size.
    void GetAnnotationList(AnnotationListCallback callback, Optional<Network::PageInfo> page) const;
    void GetAnnotation(const AnnotationData& data, AnnotationCallback callback) const;
    // A new set named `name` ("" when empty) from the annotation document text `tva`.
    void CreateAnnotation(const Optional<std::string>& name, const std::string& tva, AnnotationCallback callback) const;
    void UpdateAnnotationName(const AnnotationData& data, const std::string& name, DoneCallback callback) const;
    // Replaces the document; `meta` with bytes replaces the companion file, with no bytes removes it.
    void UpdateAnnotation(const AnnotationData& data, const std::string& tva, const Optional<std::string>& meta,
                          AnnotationCallback callback) const;
    void DeleteAnnotation(const AnnotationData& data, DoneCallback callback) const;

    // The maps of the service (one page; `filter` searches names, map ids, tags and auxiliary ids).
    // The list is in the order the block information answers arrived. A map whose block information
    // fails is left out of the list; `onLoss`, when set, hears of every such map just before
    // `callback` runs.
    void GetBlocks(BlocksCallback callback, const Optional<std::string>& filter, Optional<Network::PageInfo> page,
                   BlockLossCallback onLoss = nullptr) const;

private:
    void Prepare(std::function<void(bool)> done) const;
    bool isStudio;
    NetworkSettings settings;
};

}  // namespace Tessel::Vela::Service
