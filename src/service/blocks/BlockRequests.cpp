#include "service/blocks/BlockRequests.h"

#include "base/JsonWriter.h"

#include <fmt/format.h>

namespace Tessel::Vela::Service {

using namespace Network;

namespace {

void RequireApiVersion3(std::int32_t apiVer) {
    if (apiVer <= 2) throw UnsupportedApiVersion(apiVer);
}

}  // namespace

UnsupportedApiVersion::UnsupportedApiVersion(std::int32_t apiVer)
    : std::invalid_argument(fmt::format("unsupported api version {}", apiVer)) {}

std::string GetCLSMapListRequest::SearchParam(const std::string& filter) {
    Engine::JsonWriter writer;
    writer.BeginObject();
    for (const char* key : {"name", "mapId", "tag", "auxiliaryId"}) writer.Key(key).String(filter);
    writer.EndObject();
    return writer.Take();
}

std::string GetCLSMapListRequest::Address() const {
    return "https://" + GetDomain() + (APIVer <= 2 ? "/cls/map/list?" : "/cls/v4/list?");
}

bool GetCLSMapListRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    Query.Set("pageNo", std::to_string(PageNo));
    Query.Set("limit", std::to_string(Limit));
    if (Filter.OnSome() && !Filter.Value().empty()) {
        Query.Set("searchParam", SearchParam(Filter.Value()));
    } else {
        Query.Remove("searchParam");
    }
    return Get(Address(), ApiSecret, &Query, std::move(completed), std::move(progress));
}

bool GetBlockListRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    RequireApiVersion3(APIVer);
    Query.Set("pageNum", std::to_string(PageNum));
    Query.Set("pageSize", std::to_string(PageSize));
    return Get("https://" + GetDomain() + "/block/v3/list?", ApiSecret, &Query, std::move(completed),
               std::move(progress));
}

bool GetBlockInfoRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    RequireApiVersion3(APIVer);
    return Get("https://" + GetDomain() + "/block/v3/" + Uuid + "?", ApiSecret, &Query, std::move(completed),
               std::move(progress));
}

bool GetBlockPanoInfoRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    RequireApiVersion3(APIVer);
    Query.Set("blockUuid", BlockUuid);
    Query.Set("poseKey", PoseKey);
    return Get("https://" + GetDomain() + "/block/v3/pano", ApiSecret, &Query, std::move(completed),
               std::move(progress));
}

}  // namespace Tessel::Vela::Service
