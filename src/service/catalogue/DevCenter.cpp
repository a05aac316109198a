#include "service/catalogue/DevCenter.h"

#include "base/Log.h"
#include "base/HttpRequest.h"
#include "service/catalogue/CatalogueResults.h"
#include "service/Network/DevCenterRequest.h"
#include "service/Network/WebResultExtension.h"
#include "service/catalogue/RequestWrapper.h"
#include "service/versions/StudioVersionTable.h"
#include "service/versions/VelaPortal.h"

namespace Tessel::Vela::Service {

using namespace Network;

namespace {

std::string MapWith(const Optional<VersionMapper>& mapper, const std::string& version) {
    return mapper.ValueOrDefault(VersionMapper()).MapVersionOrDefault(version);
}

}  // namespace

void DevCenter::Login(const NetworkSettings& settings, const AccountInfo& account, LoginCallback callback) {
    SignIn(settings, account, [callback = std::move(callback)](const SignInOutcome& outcome) {
        if (callback) callback(outcome.access, outcome.token);
    });
}

void DevCenter::SignIn(const NetworkSettings& settings, const AccountInfo& account, SignInCallback callback) {
    auto request = std::make_shared<LoginRequest>(settings);
    request->Form.Set("username", account.Username);
    request->Form.Set("password", account.Password);
    auto finish = [callback](SignInOutcome outcome) {
        if (!callback) return;
        try {
            callback(outcome);
        } catch (const std::exception& error) {
            Engine::Log::Error("{}", error.what());
        }
    };
    const bool sent = request->Send(
        [finish](const Engine::HttpRequest& finished) {
            SignInOutcome outcome;
            if (finished.result() == Engine::HttpResult::ConnectionError) {
                Engine::Log::Error("{}", finished.error());
                outcome.failure = SignInFailure::Unreachable;
                finish(std::move(outcome));
                return;
            }
            std::shared_ptr<LoginResult> result;
            try {
                result = WebResultExtension::ParseWebResult<LoginResult>(finished);
            } catch (const std::exception& error) {
                Engine::Log::Error("{}", error.what());
            }
            if (!result) {
                outcome.failure = SignInFailure::BadAnswer;
            } else if (result->code != 0) {
                outcome.failure = SignInFailure::Refused;
            } else {
                AccessInfo access;
                access.APIKey = result->apiKey;
                access.APISecret = result->apiSecret;
                outcome.access = Optional<AccessInfo>::CreateSome(std::move(access));
                outcome.token = Optional<std::string>::CreateSome(result->token);
            }
            finish(std::move(outcome));
        },
        nullptr);
    if (!sent) finish(SignInOutcome{.failure = SignInFailure::Unreachable});
}

void DevCenter::GetVelaCLSList(VersionNumber minVer, CLSListCallback callback) const {
    RequestWrapper::ForDevCenter(
        isStudio, settings)([info = Info, token = Token, minVer, settings = settings, suffix = settings.apiDomainSuffix,
                             callback = std::move(callback)](bool ready) {
        using Groups = Optional<std::vector<CLSGroupInfo>>;
        using Services = Optional<std::vector<CLSInfo>>;
        if (!ready) {
            if (callback) callback(Groups::CreateNone(), Services::CreateNone());
            return;
        }
        auto request = std::make_shared<GetVelaServiceList>(settings);
        request->Type = ServiceType::VelaCLS;
        request->Token = token;
        WebResultExtension::Send<VelaCLSResult>(
            request, [info, minVer, suffix, callback](std::shared_ptr<VelaCLSResult> result) {
                if (!callback) return;
                if (!result || result->StatusCode() != 0) {
                    callback(Groups::CreateNone(), Services::CreateNone());
                    return;
                }
                std::vector<CLSGroupInfo> groups;
                std::vector<CLSInfo> services;
                if (result->value.OnSome()) {
                    const auto& table = StudioVersionTable::Instance();
                    for (const VelaCLSGroup& entry : result->value.Value()) {
                        CLSGroupInfo group;
                        group.Name = entry.name;
                        group.IsTrail = entry.isTrail != 0;
                        group.Status = entry.status;
                        group.QPS = entry.qps;
                        group.Created = entry.createTime;
                        group.ID = entry.id;
                        groups.push_back(group);
                        for (const VelaCLSService& item : entry.cls) {
                            CLSInfo service;
                            service.Reset(info.Domains.VelaLocalization, item.apiVer, suffix);
                            service.Access = info;
                            service.AppID = item.uuid;
                            service.Name = item.name;
                            service.VersionString = item.ver;
                            service.ServerAddress = item.appUrl;
                            service.Feature = item.feature;
                            service.MappedVersion = MapWith(VelaPortal::CLSMapper(), item.ver);
                            service.Status = table.IsCLSBlocked(item.ver) ? ToolTooOldStatus : item.status;
                            service.Group = Optional<CLSGroupInfo>::CreateSome(group);
                            if (service.Version() >= minVer) services.push_back(std::move(service));
                        }
                    }
                }
                callback(Groups::CreateSome(std::move(groups)), Services::CreateSome(std::move(services)));
            });
    });
}

void DevCenter::GetVelaBlocksList(VersionNumber minVer, BlocksPageCallback callback, StartPageInfo page) const {
    using Items = Optional<std::vector<BlocksInfo>>;
    auto request = std::make_shared<GetVelaServiceList>(settings);
    request->Type = ServiceType::VelaBlocks;
    request->Page = page.Start;
    request->Size = page.Size;
    request->Token = Token;
    WebResultExtension::Send<VelaBlocksListResult>(
        request, [info = Info, minVer, suffix = settings.apiDomainSuffix,
                  callback = std::move(callback)](std::shared_ptr<VelaBlocksListResult> result) {
            if (!callback) return;
            if (!result || result->StatusCode() != 0) {
                callback(Items::CreateNone(), Optional<PageInfo>::CreateNone());
                return;
            }
            const auto& table = StudioVersionTable::Instance();
            std::vector<BlocksInfo> list;
            for (const VelaBlocksService& item : result->items) {
                BlocksInfo service;
                service.Reset(info.Domains.VelaBlockStorage, item.apiVer, suffix);
                service.Access = info;
                service.AppID = item.uuid;
                service.Name = item.name;
                service.VersionString = item.ver;
                service.MappedVersion = MapWith(VelaPortal::BlocksMapper(), item.ver);
                service.Status = table.IsBlocksBlocked(item.ver) ? ToolTooOldStatus : item.status;
                service.IsTrail = item.isTrail != 0;
                if (service.Version() >= minVer) list.push_back(std::move(service));
            }
            const PageInfo answered{result->page, result->size, result->count, result->totalPage};
            callback(Items::CreateSome(std::move(list)), Optional<PageInfo>::CreateSome(answered));
        });
}

void DevCenter::GetVelaBlocksList(VersionNumber minVer, PageProgress<BlocksInfo> progress, PageFinish finish,
                                  Optional<StartPageInfo> startPage) const {
    // The page fetcher works on a copy, so the pages may outlive this client.
    const DevCenter client = *this;
    PageRequestHelper::Request<BlocksInfo>(
        RequestWrapper::ForDevCenter(isStudio, settings),
        [client, minVer](BlocksPageCallback onPage, StartPageInfo page) {
            client.GetVelaBlocksList(minVer, onPage, page);
        },
        std::move(progress), std::move(finish), startPage);
}

void DevCenter::GetAnonymousCLSInfo(const AccessInfo& access, const std::string& appId,
                                    std::function<void(Optional<CLSInfo>)> callback) const {
    RequestWrapper::ForDevCenter(isStudio,
                                 settings)([access, appId, settings = settings, suffix = settings.apiDomainSuffix,
                                            callback = std::move(callback)](bool ready) {
        if (!callback) return;
        if (!ready) {
            callback(Optional<CLSInfo>::CreateNone());
            return;
        }
        auto request = std::make_shared<GetAnonymousServiceInfo>(settings);
        request->Type = ServiceType::VelaCLS;
        request->AppId = appId;
        WebResultExtension::Send<GetAnonymousServiceInfoResult>(
            request, [access, appId, suffix, callback](std::shared_ptr<GetAnonymousServiceInfoResult> result) {
                if (!result || result->StatusCode() != 0) {
                    callback(Optional<CLSInfo>::CreateNone());
                    return;
                }
                CLSInfo service;
                service.Reset(access.Domains.VelaLocalization, result->apiVersion, suffix);
                service.Access = access;
                service.AppID = appId;
                service.ServerAddress = result->appUrl;
                service.Feature = result->feature;
                service.Name = "Unknown-" + appId;
                service.VersionString = result->version;
                service.MappedVersion = MapWith(VelaPortal::CLSMapper(), result->version);
                service.Status = 0;
                callback(Optional<CLSInfo>::CreateSome(std::move(service)));
            });
    });
}

void DevCenter::GetAnonymousBlocksInfo(const AccessInfo& access, const std::string& appId,
                                       std::function<void(Optional<BlocksInfo>)> callback) const {
    RequestWrapper::ForDevCenter(isStudio,
                                 settings)([access, appId, settings = settings, suffix = settings.apiDomainSuffix,
                                            callback = std::move(callback)](bool ready) {
        if (!callback) return;
        if (!ready) {
            callback(Optional<BlocksInfo>::CreateNone());
            return;
        }
        auto request = std::make_shared<GetAnonymousServiceInfo>(settings);
        request->Type = ServiceType::VelaBlocks;
        request->AppId = appId;
        WebResultExtension::Send<GetAnonymousServiceInfoResult>(
            request, [access, appId, suffix, callback](std::shared_ptr<GetAnonymousServiceInfoResult> result) {
                if (!result || result->StatusCode() != 0) {
                    callback(Optional<BlocksInfo>::CreateNone());
                    return;
                }
                BlocksInfo service;
                service.Reset(access.Domains.VelaBlockStorage, result->apiVersion, suffix);
                service.Access = access;
                service.AppID = appId;
                service.Name = "Unknown-" + appId;
                service.VersionString = result->version;
                service.MappedVersion = MapWith(VelaPortal::BlocksMapper(), result->version);
                service.Status = 0;
                callback(Optional<BlocksInfo>::CreateSome(std::move(service)));
            });
    });
}

}  // namespace Tessel::Vela::Service
