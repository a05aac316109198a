#include "service/blocks/Blocks.h"

#include "base/Log.h"
#include "service/blocks/BlockAnswerCollector.h"
#include "service/blocks/BlockClusterBuilder.h"
#include "service/blocks/BlockRequests.h"
#include "service/Network/WebResultExtension.h"
#include "service/catalogue/RequestWrapper.h"

#include <memory>

namespace Tessel::Vela::Service {

using namespace Network;

namespace {

using Records = Optional<std::vector<BlockClusterData>>;
using Page = Optional<PageInfo>;

// Sends and reports a send that could not start (an unsupported API version) as false.
template <class Result, class Request>
bool TrySend(const std::shared_ptr<Request>& request, std::function<void(std::shared_ptr<Result>)> completed) {
    try {
        return WebResultExtension::Send<Result>(request, std::move(completed));
    } catch (const std::exception& error) {
        Engine::Log::Error("{}", error.what());
        return false;
    }
}

}  // namespace

void Blocks::GetBlocks(PageCallback callback, StartPageInfo page) const {
    auto request = MakeServiceRequest<GetBlockListRequest>(Info, settings);
    request->PageNum = page.Start;
    request->PageSize = page.Size;
    const BlocksInfo info = Info;
    const bool sent = TrySend<GetBlockListResult>(
        request, [info, settings = settings, callback](std::shared_ptr<GetBlockListResult> result) {
            if (!callback) return;
            if (!result || result->StatusCode() != 0 || result->result.OnNone()) {
                callback(Records::CreateNone(), Page::CreateNone());
                return;
            }
            const BlockList& answer = result->result.Value();
            const PageInfo answered{answer.page.pageNum, answer.page.pageSize, answer.page.total, answer.page.pages};
            if (answer.blocks.empty()) {
                callback(Records::CreateSome({}), Page::CreateSome(answered));
                return;
            }
            auto collector = std::make_shared<BlockAnswerCollector>(answer.blocks.size(), answered, callback);
            for (const BlockUuid& block : answer.blocks) {
                auto infoRequest = MakeServiceRequest<GetBlockInfoRequest>(info, settings);
                infoRequest->Uuid = block.uuid;
                const bool started = TrySend<GetBlockInfoResult>(
                    infoRequest, [collector, uuid = block.uuid](std::shared_ptr<GetBlockInfoResult> r) {
                        if (std::string problem = BlockAnswerCollector::AnswerProblem(r); !problem.empty()) {
                            collector->Failed(uuid, std::move(problem));
                            return;
                        }
                        try {
                            collector->Add(BlockClusterBuilder::FromBlockInfo(r->result.Value()));
                        } catch (const std::exception& error) {
                            Engine::Log::Error("{}", error.what());
                            collector->Failed(uuid, error.what());
                        }
                    });
                if (!started) collector->Failed(block.uuid, "the block information request could not be sent");
            }
        });
    if (!sent && callback) callback(Records::CreateNone(), Page::CreateNone());
}

void Blocks::GetBlocks(PageProgress<BlockClusterData> progress, PageFinish finish,
                       Optional<StartPageInfo> startPage) const {
    const Blocks client = *this;
    PageRequestHelper::Request<BlockClusterData>(
        RequestWrapper::ForBlocks(isStudio, Info.VersionString, settings),
        [client](PageCallback onPage, StartPageInfo page) { client.GetBlocks(onPage, page); }, std::move(progress),
        std::move(finish), startPage);
}

void Blocks::GetBlockPanoramaUrl(const std::string& frame, const std::string& uuid,
                                 std::function<void(std::string)> onFinish,
                                 std::function<void(std::string)> onFail) const {
    auto request = MakeServiceRequest<GetBlockPanoInfoRequest>(Info, settings);
    request->BlockUuid = uuid;
    request->PoseKey = frame;
    const bool sent =
        TrySend<GetBlockPanoInfoResult>(request, [onFinish, onFail](std::shared_ptr<GetBlockPanoInfoResult> result) {
            if (!result) {
                if (onFail) onFail("Get Ponorama info failed, No result");
                return;
            }
            if (result->StatusCode() != 0) {
                if (onFail) onFail(result->Msg());
                return;
            }
            if (onFinish) onFinish(result->result);
        });
    if (!sent && onFail) onFail(fmt::format("unsupported api version {}", Info.APIMajorVersion()));
}

}  // namespace Tessel::Vela::Service
