#include "app/CloudSession.h"

#include "service/catalogue/DevCenter.h"
#include "service/Network/CompleteExchanges.h"
#include "service/NetworkSettings.h"

#include <iostream>

namespace Tessel::Vela::Toolbox::App {
namespace {

using namespace Tessel::Vela::Service;

}  // namespace

NetworkSettings UseNetwork(const std::string& path, const NetworkSettings& base) {
    NetworkSettings settings = base;
    if (!path.empty()) {
        try {
            settings = NetworkSettings::LoadFile(path);
        } catch (const NetworkSettingsError& error) {
            throw CommandFailure("network settings " + path + ": " + error.what());
        }
    }
    // Also runs when path is empty, so the client is configured from base.
    settings.ConfigureHttpClient();
    return settings;
}

std::string ReadPasswordLine() {
    std::string password;
    if (!std::getline(std::cin, password)) throw CommandFailure("no password on standard input");
    // getline removes only the LF, so CRLF input "abc\r\n" arrives as "abc\r" and becomes "abc".
    // An empty line is accepted as an empty password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

CloudSession SignInFromStandardInput(const std::string& user, const NetworkSettings& network) {
    return SignIn(user, ReadPasswordLine(), network);
}

CloudSession SignIn(const std::string& user, const std::string& password, const NetworkSettings& network) {
    AccountInfo account{user, password};
    bool finished = false;
    DevCenter::SignInOutcome outcome;
    DevCenter::SignIn(network, account, [&](const DevCenter::SignInOutcome& answer) {
        outcome = answer;
        finished = true;
    });
    Network::CompleteExchangesUntil([&] { return finished; });
    switch (outcome.failure) {
    case DevCenter::SignInFailure::None: break;
    case DevCenter::SignInFailure::Refused:
        throw CommandFailure("sign-in failed for user " + user + ": wrong user name or password");
    case DevCenter::SignInFailure::Unreachable:
        throw CommandFailure("sign-in failed for user " + user +
                             ": the account service cannot be reached (check the network, or the hosts of --network)");
    case DevCenter::SignInFailure::BadAnswer:
        throw CommandFailure("sign-in failed for user " + user + ": the account service's answer cannot be read");
    }
    if (outcome.access.OnNone() || outcome.token.OnNone()) throw CommandFailure("sign-in failed for user " + user);
    return CloudSession{outcome.access.Value(), outcome.token.Value(), network};
}

LocalizationServices ListLocalizationServices(const CloudSession& session) {
    bool finished = false;
    Optional<std::vector<CLSGroupInfo>> groups;
    Optional<std::vector<CLSInfo>> services;
    DevCenter(session.access, session.token, false, session.network)
        .GetVelaCLSList(VersionNumber(3, 0), [&](auto g, auto s) {
            groups = std::move(g);
            services = std::move(s);
            finished = true;
        });
    Network::CompleteExchangesUntil([&] { return finished; });
    // Tests for absent values, not empty lists: an account with no services still succeeds.
    if (groups.OnNone() || services.OnNone()) throw CommandFailure("cannot list the services of the account");
    return LocalizationServices{std::move(groups.Value()), std::move(services.Value())};
}

CLSInfo FindLocalizationService(const CloudSession& session, const std::string& appId) {
    // The loop binds to a member of the temporary result, which keeps the whole result alive; a
    // getter returning a reference would not extend it before C++23.
    for (const CLSInfo& service : ListLocalizationServices(session).services) {
        if (service.AppID == appId) return service;
    }
    throw CommandFailure("no localization service " + appId + " (version 3.0 or more) in the account");
}

}  // namespace Tessel::Vela::Toolbox::App
