#include "app/CloudSession.h"

#include "service/DevCenter.h"
#include "service/Network/CompleteExchanges.h"
#include "service/NetworkSettings.h"

#include <iostream>

namespace Tessel::Vela::Toolbox::App {
namespace {

using namespace Tessel::Vela::Service;

}  // namespace

void ApplyNetworkFile(const std::string& path) {
    if (path.empty()) return;
    try {
        NetworkSettings::ApplyFile(path);
    } catch (const NetworkSettingsError& error) {
        throw CommandFailure("network settings " + path + ": " + error.what());
    }
}

std::string ReadPasswordLine() {
    std::string password;
    if (!std::getline(std::cin, password)) throw CommandFailure("no password on standard input");
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

CloudSession SignInFromStandardInput(const std::string& user) {
    AccountInfo account{user, ReadPasswordLine()};
    bool finished = false;
    Optional<AccessInfo> access;
    Optional<std::string> token;
    DevCenter::Login(account, [&](Optional<AccessInfo> a, Optional<std::string> t) {
        access = std::move(a);
        token = std::move(t);
        finished = true;
    });
    Network::CompleteExchangesUntil([&] { return finished; });
    if (access.OnNone() || token.OnNone()) {
        throw CommandFailure("sign-in failed for user " + user +
                             " (wrong user name or password, or the account service cannot be reached)");
    }
    return CloudSession{access.Value(), token.Value()};
}

LocalizationServices ListLocalizationServices(const CloudSession& session) {
    bool finished = false;
    Optional<std::vector<CLSGroupInfo>> groups;
    Optional<std::vector<CLSInfo>> services;
    DevCenter(session.access, session.token, false).GetVelaCLSList(VersionNumber(3, 0), [&](auto g, auto s) {
        groups = std::move(g);
        services = std::move(s);
        finished = true;
    });
    Network::CompleteExchangesUntil([&] { return finished; });
    if (groups.OnNone() || services.OnNone()) throw CommandFailure("cannot list the services of the account");
    return LocalizationServices{std::move(groups.Value()), std::move(services.Value())};
}

CLSInfo FindLocalizationService(const CloudSession& session, const std::string& appId) {
    for (const CLSInfo& service : ListLocalizationServices(session).services) {
        if (service.AppID == appId) return service;
    }
    throw CommandFailure("no localization service " + appId + " (version 3.0 or more) in the account");
}

}  // namespace Tessel::Vela::Toolbox::App
