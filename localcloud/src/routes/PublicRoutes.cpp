// Unauthenticated endpoints: public service info, the version-name tables, the authoring tool's
// version table and the annotation documents and companion files that annotation sets point to.
#include "routes/Replies.h"
#include "routes/Routes.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Vela::LocalCloud {

namespace {

Reply LocalizationInfo(const ServiceContext& context, const Exchange& exchange) {
    const LocalizationService* service = context.TheWorld.FindService(exchange.PathParameters.at(0));
    if (service == nullptr) return DevCenterError(404, "service not found");
    Json body;
    body["scale"] = 0;
    body["version"] = service->Ver;
    body["apiVersion"] = service->ApiVer;
    body["appUrl"] = service->AppUrl;
    body["feature"] = service->Feature;
    return DevCenterSuccess(body);
}

Reply BlockStorageInfo(const ServiceContext& context, const Exchange& exchange) {
    const BlockStorageService* service = context.TheWorld.FindBlockService(exchange.PathParameters.at(0));
    if (service == nullptr) return DevCenterError(404, "service not found");
    Json body;
    body["scale"] = service->Scale;
    body["version"] = service->Ver;
    body["apiVersion"] = service->ApiVer;
    body["appUrl"] = "";
    body["feature"] = 0;
    return DevCenterSuccess(body);
}

// The tables' answers, written once: the world does not change while it is served.
struct PreparedTables {
    std::map<std::string, std::string, std::less<>> VersionNames;  // by table name
    std::optional<std::string> Studio;

    explicit PreparedTables(const World& world) {
        for (const auto& [name, table] : world.VersionTables.items())
            VersionNames.emplace(name, JsonReply(200, table).Body);
        if (!world.StudioVersionTable.empty()) Studio = JsonReply(200, world.StudioVersionTable).Body;
    }
};

Reply VersionNameTable(const PreparedTables& tables, const Exchange& exchange) {
    const auto found = tables.VersionNames.find(exchange.PathParameters.at(0));
    if (found == tables.VersionNames.end()) return PlainError(404, "not found");
    return Reply{200, found->second};
}

Reply StudioVersionTable(const PreparedTables& tables) {
    if (!tables.Studio) return PlainError(404, "not found");
    return Reply{200, *tables.Studio};
}

Reply AnnotationFile(const ServiceContext& context, const Exchange& exchange, bool wantsMeta) {
    auto set = context.Annotations.Find(exchange.PathParameters.at(0));
    if (!set || (wantsMeta && !set->Meta)) return PlainError(404, "not found");
    Reply reply;
    reply.Body = wantsMeta ? *set->Meta : set->Document;
    reply.ContentType = wantsMeta ? "application/octet-stream" : "application/json";
    return reply;
}

}  // namespace

void RegisterPublicRoutes(Router& router, ServiceContext& context) {
    auto bind = [&context](Reply (*handler)(const ServiceContext&, const Exchange&)) {
        return [&context, handler](const Exchange& exchange) { return handler(context, exchange); };
    };
    router.Add(HostKind::AnonymousInfo, "GET", "/anonymous/cls/{}", bind(LocalizationInfo));
    router.Add(HostKind::AnonymousInfo, "GET", "/anonymous/spatialmaps/{}", bind(BlockStorageInfo));
    auto tables = std::make_shared<const PreparedTables>(context.TheWorld);
    router.Add(HostKind::VersionTable, "GET", "/public/versions/{}-table",
               [tables](const Exchange& exchange) { return VersionNameTable(*tables, exchange); });
    router.Add(HostKind::Download, "GET", "/files/velastudio",
               [tables](const Exchange&) { return StudioVersionTable(*tables); });
    router.Add(HostKind::Download, "GET", "/arannotations/{}/tva",
               [&context](const Exchange& exchange) { return AnnotationFile(context, exchange, false); });
    router.Add(HostKind::Download, "GET", "/arannotations/{}/meta",
               [&context](const Exchange& exchange) { return AnnotationFile(context, exchange, true); });
}

}  // namespace Tessel::Vela::LocalCloud
