// Maps behind the services, on their API hosts, all signed in the query: the map list of a
// localization service (API 2 form "/cls/map/list", API 3+ form "/cls/v4/list"), and the block
// list, block info and panorama address of a block storage service ("/block/v3/...").
#include "routes/Replies.h"
#include "routes/Routes.h"
#include "routes/ServiceAuth.h"

namespace Tessel::Vela::LocalCloud {

namespace {

struct MapEntry {
    const BlockStorageService* Storage;
    const Block* TheBlock;
};

// "searchParam" holds {"name", "mapId", "tag", "auxiliaryId"}; a map matches when any given member
// is part of the matching field.
bool Matches(const Block& block, const Json& search) {
    if (search.is_null()) return true;
    bool any = false;
    auto test = [&](const char* key, const std::string& field) {
        auto it = search.find(key);
        if (it == search.end() || !it->is_string() || it->get<std::string>().empty()) return false;
        any = true;
        return field.find(it->get<std::string>()) != std::string::npos;
    };
    bool hit = test("name", block.Name);
    hit = test("mapId", block.MapId) || hit;
    hit = test("tag", block.Tag) || hit;
    hit = test("auxiliaryId", block.AuxiliaryId) || hit;
    return !any || hit;
}

std::string ClusterText(const Block& block) {
    if (block.Cluster.empty()) return "";
    return Json(block.Cluster).dump();
}

Json ListEntryV4(const MapEntry& entry) {
    const Block& block = *entry.TheBlock;
    Json maps = Json::array();
    for (const auto& map : block.ClusterMaps) {
        Json item;
        item["type"] = map.Type;
        item["blockMapId"] = map.MapId;
        item["blockName"] = map.Name;
        item["blockCreated"] = map.Created;
        item["blockModified"] = map.Modified;
        item["auxiliaryId"] = map.AuxiliaryId;
        item["tvmUrl"] = map.TvmUrl;
        maps.push_back(item);
    }
    Json item;
    item["type"] = block.Type;
    item["blockUuid"] = block.Uuid;
    item["blockMapId"] = block.MapId;
    item["blockName"] = block.Name;
    item["blockCreated"] = block.Created;
    item["blockModified"] = block.Modified;
    item["spatialmapAppId"] = entry.Storage->Uuid;
    item["mapVersion"] = block.MapVersion;
    item["meta"] = block.Meta;
    item["cluster"] = ClusterText(block);
    item["clusterMaps"] = maps;
    item["auxiliaryId"] = block.AuxiliaryId;
    item["tvmUrl"] = block.TvmUrl;
    return item;
}

Json ListEntryV2(const MapEntry& entry) {
    const Block& block = *entry.TheBlock;
    Json item;
    item["spatialMapAppId"] = entry.Storage->Uuid;
    item["auxiliaryId"] = block.AuxiliaryId;
    item["mapId"] = block.MapId;
    item["name"] = block.Name;
    item["tvmUrl"] = block.TvmUrl;
    item["modified"] = block.Modified;
    return item;
}

Json BlockInfo(const BlockStorageService& storage, const Block& block) {
    Json maps = Json::array();
    for (const auto& map : block.ClusterMaps) {
        Json item;
        item["type"] = map.Type;
        item["uuid"] = map.Uuid;
        item["mapId"] = map.MapId;
        item["name"] = map.Name;
        item["created"] = map.Created;
        item["modified"] = map.Modified;
        item["auxiliaryId"] = map.AuxiliaryId;
        item["tvmUrl"] = map.TvmUrl;
        item["panoPosesUrl"] = map.PanoPosesUrl;
        maps.push_back(item);
    }
    Json item;
    item["type"] = block.Type;
    item["uuid"] = block.Uuid;
    item["mapId"] = block.MapId;
    item["name"] = block.Name;
    item["mapVersion"] = block.MapVersion;
    item["created"] = block.Created;
    item["modified"] = block.Modified;
    item["appKey"] = storage.Uuid;
    item["meta"] = block.Meta;
    item["cluster"] = ClusterText(block);
    item["clusterMaps"] = maps;
    item["auxiliaryId"] = block.AuxiliaryId;
    item["tvmUrl"] = block.TvmUrl;
    item["panoPosesUrl"] = block.PanoPosesUrl;
    return item;
}

// Both map list forms; `v4` picks the API 3+ answer.
Reply MapList(const ServiceContext& context, const Exchange& exchange, bool v4) {
    SignedCaller caller;
    if (auto refusal = AuthenticateQuery(context, exchange, caller)) return *refusal;
    const LocalizationService* service = nullptr;
    const std::string* appId = exchange.QueryValue("appId");
    if (auto refusal = FindOwnedService(context, exchange, caller, appId ? *appId : std::string(), service))
        return *refusal;
    // Each API generation serves only its own list form.
    if ((ApiMajor(service->ApiVer) >= 3) != v4) return CloudError(404, "not found");
    int64_t pageNo = 0, limit = 0;
    if (auto refusal = RequirePositiveQueryInt(exchange, "pageNo", pageNo)) return *refusal;
    if (auto refusal = RequirePositiveQueryInt(exchange, "limit", limit)) return *refusal;
    Json search;
    if (const std::string* text = exchange.QueryValue("searchParam")) {
        search = Json::parse(*text, nullptr, false);
        if (!search.is_object()) return CloudError(400, "invalid searchParam");
    }
    Json items = Json::array();
    int64_t total = 0;
    for (const auto& reference : service->Maps) {
        const BlockStorageService* storage = context.TheWorld.FindBlockService(reference.AppId);
        const Block* block = storage->FindBlock(reference.Uuid);
        if (!Matches(*block, search)) continue;
        if (total >= (pageNo - 1) * limit && total < pageNo * limit)
            items.push_back(v4 ? ListEntryV4({storage, block}) : ListEntryV2({storage, block}));
        ++total;
    }
    Json result;
    if (v4) {
        result["blocks"] = items;
        result["page"] =
            Json{{"total", total}, {"pageSize", limit}, {"pageNum", pageNo}, {"pages", PageCount(total, limit)}};
    } else {
        result["results"] = items;
        result["page"] =
            Json{{"total", total}, {"size", limit}, {"current", pageNo}, {"pages", PageCount(total, limit)}};
    }
    return CloudSuccess(result);
}

std::optional<Reply> PrepareBlocks(const ServiceContext& context, const Exchange& exchange,
                                   const BlockStorageService*& storage) {
    SignedCaller caller;
    if (auto refusal = AuthenticateQuery(context, exchange, caller)) return refusal;
    const std::string* appId = exchange.QueryValue("appId");
    return FindOwnedBlockService(context, exchange, caller, appId ? *appId : std::string(), storage);
}

Reply BlockList(const ServiceContext& context, const Exchange& exchange) {
    const BlockStorageService* storage = nullptr;
    if (auto refusal = PrepareBlocks(context, exchange, storage)) return *refusal;
    int64_t pageNum = 0, pageSize = 0;
    if (auto refusal = RequirePositiveQueryInt(exchange, "pageNum", pageNum)) return *refusal;
    if (auto refusal = RequirePositiveQueryInt(exchange, "pageSize", pageSize)) return *refusal;
    Json blocks = Json::array();
    auto total = static_cast<int64_t>(storage->Blocks.size());
    for (int64_t i = (pageNum - 1) * pageSize; i < total && i < pageNum * pageSize; ++i)
        blocks.push_back(Json{{"uuid", storage->Blocks[static_cast<size_t>(i)].Uuid}});
    Json result;
    result["blocks"] = blocks;
    result["page"] =
        Json{{"pageNum", pageNum}, {"pageSize", pageSize}, {"total", total}, {"pages", PageCount(total, pageSize)}};
    return CloudSuccess(result);
}

Reply BlockInformation(const ServiceContext& context, const Exchange& exchange) {
    const BlockStorageService* storage = nullptr;
    if (auto refusal = PrepareBlocks(context, exchange, storage)) return *refusal;
    const Block* block = storage->FindBlock(exchange.PathParameters.at(0));
    if (block == nullptr) return CloudError(404, "block not found");
    return CloudSuccess(BlockInfo(*storage, *block));
}

Reply Panorama(const ServiceContext& context, const Exchange& exchange) {
    const BlockStorageService* storage = nullptr;
    if (auto refusal = PrepareBlocks(context, exchange, storage)) return *refusal;
    const std::string* uuid = exchange.QueryValue("blockUuid");
    const std::string* poseKey = exchange.QueryValue("poseKey");
    if (uuid == nullptr || uuid->empty()) return CloudError(400, "missing blockUuid");
    if (poseKey == nullptr || poseKey->empty()) return CloudError(400, "missing poseKey");
    bool known = storage->FindBlock(*uuid) != nullptr;
    for (const auto& block : storage->Blocks)
        for (const auto& map : block.ClusterMaps) known = known || map.Uuid == *uuid;
    if (!known) return CloudError(404, "block not found");
    return CloudSuccess("https://" + context.Hosts.Names().Download + "/pano/" + *uuid + "/" + *poseKey + ".jpg");
}

}  // namespace

void RegisterMapRoutes(Router& router, ServiceContext& context) {
    router.Add(HostKind::ServiceApi, "GET", "/cls/map/list",
               [&context](const Exchange& exchange) { return MapList(context, exchange, false); });
    router.Add(HostKind::ServiceApi, "GET", "/cls/v4/list",
               [&context](const Exchange& exchange) { return MapList(context, exchange, true); });
    // The fixed paths come before the block id pattern, which would match them too.
    router.Add(HostKind::ServiceApi, "GET", "/block/v3/list",
               [&context](const Exchange& exchange) { return BlockList(context, exchange); });
    router.Add(HostKind::ServiceApi, "GET", "/block/v3/pano",
               [&context](const Exchange& exchange) { return Panorama(context, exchange); });
    router.Add(HostKind::ServiceApi, "GET", "/block/v3/{}",
               [&context](const Exchange& exchange) { return BlockInformation(context, exchange); });
}

}  // namespace Tessel::Vela::LocalCloud
