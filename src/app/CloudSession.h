// The sign-in steps the command-line jobs share: network settings from --network, the password from
// the first line of standard input, sign-in, and listing the account's localization services.
// Every step throws CommandFailure with a message meant for standard error. The access record of a
// session holds the API secret: never print or log it. Main thread.
#pragma once

#include "app/CommandFailure.h"
#include "service/AccessInfo.h"
#include "service/CLSGroupInfo.h"
#include "service/CLSInfo.h"

#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::App {

struct CloudSession {
    Service::AccessInfo access;
    std::string token;
};

// Applies the network settings file; nothing for an empty path.
void ApplyNetworkFile(const std::string& path);
// The first line of standard input (a trailing CR dropped).
std::string ReadPasswordLine();
// Signs in with the password from standard input.
CloudSession SignInFromStandardInput(const std::string& user);
struct LocalizationServices {
    std::vector<Service::CLSGroupInfo> groups;
    std::vector<Service::CLSInfo> services;
};

// The account's service groups and its localization services of version 3.0 or more.
LocalizationServices ListLocalizationServices(const CloudSession& session);
// The account's localization service with that app id (version 3.0 or more).
Service::CLSInfo FindLocalizationService(const CloudSession& session, const std::string& appId);

}  // namespace Tessel::Vela::Toolbox::App
