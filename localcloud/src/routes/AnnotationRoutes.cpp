// Annotation sets of a localization service, on the service's API host. Every request is signed:
// list, get and delete in the query; create in the form; rename/replace in both the query and the
// form, each with its own timestamp.
#include "routes/Replies.h"
#include "routes/Routes.h"
#include "routes/ServiceAuth.h"

namespace Tessel::Vela::LocalCloud {

namespace {

Json Describe(const ServiceContext& context, const AnnotationSet& set) {
    std::string base = "https://" + context.Hosts.Names().Download + "/arannotations/" + set.Id;
    Json item;
    item["arannotationId"] = set.Id;
    item["name"] = set.Name;
    item["tvaUrl"] = base + "/tva";
    item["metaUrl"] = set.Meta ? base + "/meta" : std::string();
    return item;
}

// An uploaded annotation document must at least be a JSON object with a "version" text.
bool LooksLikeAnnotationDocument(const std::string& text) {
    auto json = Json::parse(text, nullptr, false);
    return json.is_object() && json.contains("version") && json.at("version").is_string();
}

const std::string& FormText(const Exchange& exchange, const char* name, const std::string& fallback) {
    const FormPart* part = exchange.FormValue(name);
    return part && !part->IsFile() ? part->Content : fallback;
}

// Signed query, the service of "appId" and, when `id` is given, the set of that service.
std::optional<Reply> Prepare(const ServiceContext& context, const Exchange& exchange, SignedCaller& caller,
                             const LocalizationService*& service) {
    if (auto refusal = AuthenticateQuery(context, exchange, caller)) return refusal;
    const std::string* appId = exchange.QueryValue("appId");
    return FindOwnedService(context, exchange, caller, appId ? *appId : std::string(), service);
}

std::optional<Reply> FindSet(const ServiceContext& context, const LocalizationService& service, const std::string& id,
                             AnnotationSet& set) {
    auto found = context.Annotations.Find(id);
    if (!found || found->AppId != service.Uuid) return CloudError(404, "annotation not found");
    set = *found;
    return std::nullopt;
}

Reply List(const ServiceContext& context, const Exchange& exchange) {
    SignedCaller caller;
    const LocalizationService* service = nullptr;
    if (auto refusal = Prepare(context, exchange, caller, service)) return *refusal;
    int64_t pageNum = 0, pageSize = 0;
    if (auto refusal = RequirePositiveQueryInt(exchange, "pageNum", pageNum)) return *refusal;
    if (auto refusal = RequirePositiveQueryInt(exchange, "pageSize", pageSize)) return *refusal;
    auto page = context.Annotations.Page(service->Uuid, pageNum, pageSize);
    Json items = Json::array();
    for (const auto& set : page.Items) items.push_back(Describe(context, set));
    Json result;
    result["arannotations"] = items;
    result["page"] = Json{{"pageNum", pageNum},
                          {"pageSize", pageSize},
                          {"total", page.Total},
                          {"pages", PageCount(page.Total, pageSize)}};
    return CloudSuccess(result);
}

Reply Get(const ServiceContext& context, const Exchange& exchange) {
    SignedCaller caller;
    const LocalizationService* service = nullptr;
    if (auto refusal = Prepare(context, exchange, caller, service)) return *refusal;
    AnnotationSet set;
    if (auto refusal = FindSet(context, *service, exchange.PathParameters.at(0), set)) return *refusal;
    return CloudSuccess(Describe(context, set));
}

Reply Create(const ServiceContext& context, const Exchange& exchange) {
    SignedCaller caller;
    if (auto refusal = AuthenticateForm(context, exchange, caller)) return *refusal;
    const LocalizationService* service = nullptr;
    static const std::string none;
    if (auto refusal = FindOwnedService(context, exchange, caller, FormText(exchange, "appId", none), service))
        return *refusal;
    const FormPart* tva = exchange.FormValue("tvaFile");
    if (tva == nullptr || !tva->IsFile()) return CloudError(400, "missing tvaFile");
    if (!LooksLikeAnnotationDocument(tva->Content)) return CloudError(400, "tvaFile is not an annotation document");
    std::optional<std::string> meta;
    if (const FormPart* metaPart = exchange.FormValue("metaFile");
        metaPart && metaPart->IsFile() && !metaPart->Content.empty())
        meta = metaPart->Content;
    auto created = context.Annotations.Create(service->Uuid, FormText(exchange, "name", none), tva->Content, meta);
    return CloudSuccess(Describe(context, created));
}

Reply Update(const ServiceContext& context, const Exchange& exchange) {
    SignedCaller caller;
    const LocalizationService* service = nullptr;
    if (auto refusal = Prepare(context, exchange, caller, service)) return *refusal;
    if (auto refusal = AuthenticateForm(context, exchange, caller)) return *refusal;
    AnnotationSet set;
    if (auto refusal = FindSet(context, *service, exchange.PathParameters.at(0), set)) return *refusal;

    std::optional<std::string> name;
    if (const std::string* value = exchange.QueryValue("name")) name = *value;
    std::optional<std::string> document;
    if (const FormPart* tva = exchange.FormValue("tvaFile"); tva && tva->IsFile()) {
        if (!LooksLikeAnnotationDocument(tva->Content)) return CloudError(400, "tvaFile is not an annotation document");
        document = tva->Content;
    }
    const std::string* remove = exchange.QueryValue("removeMetaFile");
    bool removeMeta = remove != nullptr && *remove == "true";
    std::optional<std::string> meta;
    if (const FormPart* metaPart = exchange.FormValue("metaFile");
        metaPart && metaPart->IsFile() && !metaPart->Content.empty())
        meta = metaPart->Content;
    auto updated = context.Annotations.Update(set.Id, name, document, meta, removeMeta);
    if (!updated) return CloudError(404, "annotation not found");
    return CloudSuccess(Describe(context, *updated));
}

Reply Delete(const ServiceContext& context, const Exchange& exchange) {
    SignedCaller caller;
    const LocalizationService* service = nullptr;
    if (auto refusal = Prepare(context, exchange, caller, service)) return *refusal;
    AnnotationSet set;
    if (auto refusal = FindSet(context, *service, exchange.PathParameters.at(0), set)) return *refusal;
    if (!context.Annotations.Delete(set.Id)) return CloudError(404, "annotation not found");
    return CloudSuccessWithoutResult();
}

}  // namespace

void RegisterAnnotationRoutes(Router& router, ServiceContext& context) {
    auto bind = [&context](Reply (*handler)(const ServiceContext&, const Exchange&)) {
        return [&context, handler](const Exchange& exchange) { return handler(context, exchange); };
    };
    router.Add(HostKind::ServiceApi, "GET", "/cls/arannotations", bind(List));
    router.Add(HostKind::ServiceApi, "POST", "/cls/arannotation", bind(Create));
    router.Add(HostKind::ServiceApi, "GET", "/cls/arannotation/{}", bind(Get));
    router.Add(HostKind::ServiceApi, "PUT", "/cls/arannotation/{}", bind(Update));
    router.Add(HostKind::ServiceApi, "DELETE", "/cls/arannotation/{}", bind(Delete));
}

}  // namespace Tessel::Vela::LocalCloud
