// Developer centre: the account's service groups with their localization services, the pages of
// its block storage services (both authenticated by the "token" query entry, unsigned), and the
// public list of block storage services with high-definition panoramas.
#include "routes/Replies.h"
#include "routes/Routes.h"
#include "routes/ServiceAuth.h"

namespace Tessel::Vela::LocalCloud {

namespace {

const Account* TokenOwner(const ServiceContext& context, const Exchange& exchange) {
    const std::string* token = exchange.QueryValue("token");
    return token ? context.TheWorld.FindAccountByToken(*token) : nullptr;
}

Reply Groups(const ServiceContext& context, const Exchange& exchange) {
    const Account* account = TokenOwner(context, exchange);
    if (account == nullptr) return DevCenterError(401, "unauthorized");
    Json groups = Json::array();
    for (const auto& group : context.TheWorld.Groups) {
        if (group.Owner != account->Username) continue;
        Json services = Json::array();
        for (const auto& service : context.TheWorld.Services) {
            if (service.Group != group.Id) continue;
            Json entry;
            entry["name"] = service.Name;
            entry["uuid"] = service.Uuid;
            entry["ver"] = service.Ver;
            entry["apiVer"] = service.ApiVer;
            entry["region"] = service.Region;
            entry["status"] = service.Status;
            entry["appUrl"] = service.AppUrl;
            entry["feature"] = service.Feature;
            services.push_back(entry);
        }
        Json entry;
        entry["isTrail"] = group.IsTrail;
        entry["name"] = group.Name;
        entry["qps"] = group.Qps;
        entry["region"] = group.Region;
        entry["status"] = group.Status;
        entry["createTime"] = group.CreateTime;
        entry["id"] = group.Id;
        entry["cls"] = services;
        groups.push_back(entry);
    }
    return DevCenterSuccess(Json{{"value", groups}});
}

// A positive integer query entry in developer-centre form (errors carry "code").
std::optional<Reply> PositiveInt(const Exchange& exchange, const char* key, int64_t& value) {
    if (auto refusal = RequirePositiveQueryInt(exchange, key, value))
        return DevCenterError(400, std::string("invalid ") + key);
    return std::nullopt;
}

Reply BlockServicePage(const ServiceContext& context, const Exchange& exchange) {
    const Account* account = TokenOwner(context, exchange);
    if (account == nullptr) return DevCenterError(401, "unauthorized");
    int64_t page = 0, size = 0;
    if (auto refusal = PositiveInt(exchange, "page", page)) return *refusal;
    if (auto refusal = PositiveInt(exchange, "size", size)) return *refusal;
    int64_t scale = -1;
    if (exchange.QueryValue("scale") != nullptr)
        if (auto refusal = PositiveInt(exchange, "scale", scale)) return *refusal;
    Json items = Json::array();
    int64_t count = 0;
    for (const auto& service : context.TheWorld.BlockServices) {
        if (service.Owner != account->Username || (scale >= 0 && service.Scale != scale)) continue;
        if (count >= (page - 1) * size && count < page * size) {
            Json item;
            item["id"] = service.Id;
            item["name"] = service.Name;
            item["uuid"] = service.Uuid;
            item["ver"] = service.Ver;
            item["apiVer"] = service.ApiVer;
            item["status"] = service.Status;
            item["scale"] = service.Scale;
            item["region"] = service.Region;
            item["isTrail"] = service.IsTrail;
            items.push_back(item);
        }
        ++count;
    }
    Json body;
    body["items"] = items;
    body["page"] = page;
    body["totalPage"] = PageCount(count, size);
    body["size"] = size;
    body["count"] = count;
    return DevCenterSuccess(body);
}

Reply PanoramaHighDefinition(const ServiceContext& context, const Exchange&) {
    return DevCenterSuccess(Json{{"uuids", context.TheWorld.PanoramaHD}});
}

}  // namespace

void RegisterDevCenterRoutes(Router& router, ServiceContext& context) {
    router.Add(HostKind::DevCenter, "GET", "/cloud/vela-blocks/groups",
               [&context](const Exchange& exchange) { return Groups(context, exchange); });
    router.Add(HostKind::DevCenter, "GET", "/cloud/spatialmaps",
               [&context](const Exchange& exchange) { return BlockServicePage(context, exchange); });
    router.Add(HostKind::DevCenter, "GET", "/cloud/anonymous/map360/high",
               [&context](const Exchange& exchange) { return PanoramaHighDefinition(context, exchange); });
}

}  // namespace Tessel::Vela::LocalCloud
