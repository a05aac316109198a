// DevCenter: the developer-centre client of a signed-in user — sign-in (static), the user's service
// groups with their localization services, the block storage services (one page or all pages), and
// the public info of one service. Every operation first runs the preparation (RequestWrapper) where
// stated and reports failure through its callback (empty values), never by throwing.
//
// The client holds only its inputs (the access, the token and the network settings: the hosts it and
// its preparation talk to, and the API domain suffix that gives a listed service without a host its
// default one); callbacks capture copies, so the
// client may be dropped while an operation runs. Thread affinity: main thread; callbacks run in the Invoker's walk.
#pragma once

#include "primitives/Optional.h"
#include "service/account/AccessInfo.h"
#include "service/catalogue/BlocksInfo.h"
#include "service/catalogue/CLSGroupInfo.h"
#include "service/catalogue/CLSInfo.h"
#include "service/Network/PageRequestHelper.h"
#include "service/NetworkSettings.h"
#include "service/versions/VersionNumber.h"

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

class DevCenter {
public:
    using LoginCallback = std::function<void(Optional<AccessInfo>, Optional<std::string>)>;
    using CLSListCallback = std::function<void(Optional<std::vector<CLSGroupInfo>>, Optional<std::vector<CLSInfo>>)>;
    using BlocksPageCallback = Network::PageCallback<BlocksInfo>;

    DevCenter(AccessInfo info, std::string token, bool isStudio, NetworkSettings settings)
        : Info(std::move(info)), Token(std::move(token)), isStudio(isStudio), settings(std::move(settings)) {}
    AccessInfo Info;
    std::string Token;

    // Why a sign-in failed: the portal said no to the credentials, could not be reached (no HTTP answer:
    // refused, timed out, TLS), or answered with what is no sign-in answer.
    enum class SignInFailure { None, Refused, Unreachable, BadAnswer };
    struct SignInOutcome {
        Optional<AccessInfo> access;
        Optional<std::string> token;
        SignInFailure failure = SignInFailure::None;  // None exactly when access and token hold
    };
    using SignInCallback = std::function<void(const SignInOutcome&)>;

    // Signs in at the account portal of `settings`; (access, token) on success, (empty, empty) on any
    // failure.
    static void Login(const NetworkSettings& settings, const AccountInfo& account, LoginCallback callback);
    // As Login, and on failure says which kind it was.
    static void SignIn(const NetworkSettings& settings, const AccountInfo& account, SignInCallback callback);

    // The groups and the services whose version is at least minVer.
    void GetVelaCLSList(VersionNumber minVer, CLSListCallback callback) const;
    // Every page of block storage services, one after the other, after the preparation.
    void GetVelaBlocksList(VersionNumber minVer, Network::PageProgress<BlocksInfo> progress, Network::PageFinish finish,
                           Optional<Network::StartPageInfo> startPage) const;
    // One page of block storage services.
    void GetVelaBlocksList(VersionNumber minVer, BlocksPageCallback callback, Network::StartPageInfo page) const;

    void GetAnonymousCLSInfo(const AccessInfo& access, const std::string& appId,
                             std::function<void(Optional<CLSInfo>)> callback) const;
    void GetAnonymousBlocksInfo(const AccessInfo& access, const std::string& appId,
                                std::function<void(Optional<BlocksInfo>)> callback) const;

private:
    bool isStudio;
    NetworkSettings settings;
};

}  // namespace Tessel::Vela::Service
