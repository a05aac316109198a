// CLS::GetBlocks: the maps of a localization service, each completed by its block information.
#include "service/blocks/BlockAnswerCollector.h"
#include "service/blocks/BlockClusterBuilder.h"
#include "service/blocks/BlockRequests.h"
#include "service/catalogue/BlocksInfo.h"
#include "service/catalogue/CLS.h"
#include "service/Network/WebResultExtension.h"

#include "base/Log.h"

#include <limits>
#include <memory>

namespace Tessel::Vela::Service {

using namespace Network;

namespace {

using Records = Optional<std::vector<BlockClusterData>>;
using Page = Optional<PageInfo>;

// The API version 2 answer form.
void ReportVersion2List(const CLSInfo& info, std::shared_ptr<GetCLSBlockListResult> result,
                        const CLS::BlocksCallback& callback) {
    if (!result || result->StatusCode() != 0 || result->result.OnNone()) {
        callback(Records::CreateNone(), Page::CreateNone());
        return;
    }
    if (info.Version().Major <= 3) {
        Engine::Log::Error("Unsupported version {}", info.VersionString);
        callback(Records::CreateNone(), Page::CreateNone());
        return;
    }
    const CLSBlockList& answer = result->result.Value();
    const PageInfo page{answer.page.current, answer.page.size, answer.page.total, answer.page.pages};
    std::vector<BlockClusterData> list;
    for (const auto& entry : answer.results) list.push_back(BlockClusterBuilder::FromCLSBlock(entry));
    callback(Records::CreateSome(std::move(list)), Page::CreateSome(page));
}

// The API version 3+ answer form: one block information request per listed map, all at once.
void CollectVersion3List(const CLSInfo& info, const NetworkSettings& settings,
                         std::shared_ptr<GetCLSMapListResultV3> result, const CLS::BlocksCallback& callback,
                         const BlockLossCallback& onLoss) {
    if (!result || result->StatusCode() != 0 || result->result.OnNone()) {
        callback(Records::CreateNone(), Page::CreateNone());
        return;
    }
    const CLSMapListV3& answer = result->result.Value();
    const PageInfo page{answer.page.pageNum, answer.page.pageSize, answer.page.total, answer.page.pages};
    if (answer.blocks.empty()) {
        callback(Records::CreateSome({}), Page::CreateSome(page));
        return;
    }
    auto collector = std::make_shared<BlockAnswerCollector>(answer.blocks.size(), page, callback, onLoss);
    const std::int32_t apiVer = info.APIMajorVersion();
    for (const CLSMapV3& listed : answer.blocks) {
        auto request = std::make_shared<GetBlockInfoRequest>(apiVer, settings);
        request->ApiKey(info.Access.APIKey);
        request->ApiSecret = info.Access.APISecret;
        request->AppId(listed.spatialmapAppId);
        request->Uuid = listed.blockUuid;
        // The block storage API host of this API version with the settings' suffix (no override).
        bool sent = false;
        try {
            sent = WebResultExtension::Send<GetBlockInfoResult>(
                request, [collector, listed](std::shared_ptr<GetBlockInfoResult> info) {
                    if (std::string problem = BlockAnswerCollector::AnswerProblem(info); !problem.empty()) {
                        collector->Failed(listed.blockUuid, std::move(problem));
                        return;
                    }
                    try {
                        collector->Add(BlockClusterBuilder::FromCLSMap(listed, info->result.Value()));
                    } catch (const std::exception& error) {
                        Engine::Log::Error("{}", error.what());
                        collector->Failed(listed.blockUuid, error.what());
                    }
                });
        } catch (const std::exception& error) {
            Engine::Log::Error("{}", error.what());
        }
        if (!sent) collector->Failed(listed.blockUuid, "the block information request could not be sent");
    }
}

}  // namespace

void CLS::GetBlocks(BlocksCallback callback, const Optional<std::string>& filter, Optional<PageInfo> page,
                    BlockLossCallback onLoss) const {
    Prepare([info = Info, settings = settings, filter, page, callback = std::move(callback),
             onLoss = std::move(onLoss)](bool ready) {
        if (!callback) return;
        if (!ready) {
            callback(Records::CreateNone(), Page::CreateNone());
            return;
        }
        auto request = MakeServiceRequest<GetCLSMapListRequest>(info, settings);
        request->PageNo = page.OnSome() ? page.Value().No : 1;
        request->Limit = page.OnSome() ? page.Value().Size : std::numeric_limits<std::int32_t>::max();
        request->Filter = filter;
        if (request->APIVer <= 2) {
            WebResultExtension::Send<GetCLSBlockListResult>(
                request, [info, callback](std::shared_ptr<GetCLSBlockListResult> result) {
                    ReportVersion2List(info, std::move(result), callback);
                });
        } else {
            WebResultExtension::Send<GetCLSMapListResultV3>(
                request, [info, settings, callback, onLoss](std::shared_ptr<GetCLSMapListResultV3> result) {
                    CollectVersion3List(info, settings, std::move(result), callback, onLoss);
                });
        }
    });
}

}  // namespace Tessel::Vela::Service
