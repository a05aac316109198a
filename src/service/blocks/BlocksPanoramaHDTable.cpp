#include "service/blocks/BlocksPanoramaHDTable.h"

#include "base/Log.h"
#include "service/blocks/BlockResults.h"
#include "service/Network/DevCenterRequest.h"
#include "service/Network/WebResultExtension.h"

#include <algorithm>

namespace Tessel::Vela::Service {

BlocksPanoramaHDTable& BlocksPanoramaHDTable::Instance() {
    static BlocksPanoramaHDTable table;
    return table;
}

void BlocksPanoramaHDTable::Reset() {
    list = Optional<std::vector<std::string>>::CreateNone();
    failed = false;
}

void BlocksPanoramaHDTable::Get(const NetworkSettings& settings, std::function<void(bool)> callback) {
    auto request = std::make_shared<Network::GetBlocksPanoramaHDRequest>(settings);
    Network::WebResultExtension::Send<BlocksPanoramaHDResult>(
        request, [this, callback = std::move(callback)](std::shared_ptr<BlocksPanoramaHDResult> result) {
            if (!result) {
                failed = true;
                Engine::Log::Error("fail to get panorama hd table");
                if (callback) callback(false);
                return;
            }
            list = Optional<std::vector<std::string>>::CreateSome(result->uuids);
            failed = false;
            if (callback) callback(true);
        });
}

Optional<bool> BlocksPanoramaHDTable::IsBlocksPanoramaHD(const std::string& appId) const {
    if (list.OnSome() && !list.Value().empty()) {
        const auto& ids = list.Value();
        return Optional<bool>::CreateSome(std::find(ids.begin(), ids.end(), appId) != ids.end());
    }
    if (failed) return Optional<bool>::CreateNone();
    return Optional<bool>::CreateSome(false);
}

}  // namespace Tessel::Vela::Service
