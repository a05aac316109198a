// Blocks: the client of one map block storage service — its blocks, one page or all pages, each
// described by its block information, and the panorama address of a block frame. Requests need API
// version 3 or more; with less, the operation logs "unsupported api version N" and reports failure.
// The network settings give the hosts of the preparation and the API domain suffix of requests
// without a host. The client holds only its inputs; callbacks capture copies.
// Thread affinity: main thread; callbacks run in the Invoker's walk.
#pragma once

#include "primitives/Optional.h"
#include "service/blocks/BlockClusterData.h"
#include "service/catalogue/BlocksInfo.h"
#include "service/Network/PageRequestHelper.h"
#include "service/NetworkSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

class Blocks {
public:
    using PageCallback = Network::PageCallback<BlockClusterData>;

    Blocks(BlocksInfo info, bool isStudio, NetworkSettings settings)
        : Info(std::move(info)), isStudio(isStudio), settings(std::move(settings)) {}

    BlocksInfo Info;

    // One page (no preparation); the list is in the order the block information answers arrived.
    void GetBlocks(PageCallback callback, Network::StartPageInfo page) const;
    // Every page, one after the other, after the preparation.
    void GetBlocks(Network::PageProgress<BlockClusterData> progress, Network::PageFinish finish,
                   Optional<Network::StartPageInfo> startPage) const;
    // The panorama address of frame `frame` of block `uuid`.
    void GetBlockPanoramaUrl(const std::string& frame, const std::string& uuid,
                             std::function<void(std::string)> onFinish, std::function<void(std::string)> onFail) const;

private:
    bool isStudio;
    NetworkSettings settings;
};

}  // namespace Tessel::Vela::Service
