// Unauthenticated endpoints: public service info, the version-name tables, the authoring tool's
// version table and the annotation documents and companion files that annotation sets point to.
#include "routes/Replies.h"
#include "routes/Routes.h"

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

Reply VersionNameTable(const ServiceContext& context, const Exchange& exchange) {
    const auto& tables = context.TheWorld.VersionTables;
    auto name = exchange.PathParameters.at(0);
    if (!tables.contains(name)) return PlainError(404, "not found");
    return JsonReply(200, tables.at(name));
}

Reply StudioVersionTable(const ServiceContext& context, const Exchange&) {
    if (context.TheWorld.StudioVersionTable.empty()) return PlainError(404, "not found");
    return JsonReply(200, context.TheWorld.StudioVersionTable);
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
    router.Add(HostKind::VersionTable, "GET", "/public/versions/{}-table", bind(VersionNameTable));
    router.Add(HostKind::Download, "GET", "/files/velastudio", bind(StudioVersionTable));
    router.Add(HostKind::Download, "GET", "/arannotations/{}/tva",
               [&context](const Exchange& exchange) { return AnnotationFile(context, exchange, false); });
    router.Add(HostKind::Download, "GET", "/arannotations/{}/meta",
               [&context](const Exchange& exchange) { return AnnotationFile(context, exchange, true); });
}

}  // namespace Tessel::Vela::LocalCloud
