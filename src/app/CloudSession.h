// The sign-in steps the command-line jobs share: the network settings of the job, the password from
// the first line of standard input, sign-in, and listing the account's localization services.
// Every step throws CommandFailure with a message meant for standard error. The access record of a
// session holds the API secret: never print or log it. Main thread.
#pragma once

#include "app/CommandFailure.h"
#include "service/account/AccessInfo.h"
#include "service/catalogue/CLSGroupInfo.h"
#include "service/catalogue/CLSInfo.h"
#include "service/NetworkSettings.h"

#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::App {

struct CloudSession {
    Service::AccessInfo access;
    std::string token;
    Service::NetworkSettings network;  // the settings it signed in with; its requests use them too
};

// The network settings of a job: its own settings file when `path` is not empty, else `base` (the
// toolbox's, from the --network before the sub-command). Configures the engine's HTTP client with
// their transport part. Throws CommandFailure for a file that cannot be used.
Service::NetworkSettings UseNetwork(const std::string& path, const Service::NetworkSettings& base);
// The first line of standard input (a trailing CR dropped).
std::string ReadPasswordLine();
// Signs in at the account portal of `network`. The failure says whether the credentials were refused
// or the portal could not be reached.
CloudSession SignIn(const std::string& user, const std::string& password, const Service::NetworkSettings& network);
// SignIn with the password from standard input.
CloudSession SignInFromStandardInput(const std::string& user, const Service::NetworkSettings& network);
struct LocalizationServices {
    std::vector<Service::CLSGroupInfo> groups;
    std::vector<Service::CLSInfo> services;
};

// The account's service groups and its localization services of version 3.0 or more.
LocalizationServices ListLocalizationServices(const CloudSession& session);
// The account's localization service with that app id (version 3.0 or more).
Service::CLSInfo FindLocalizationService(const CloudSession& session, const std::string& appId);

}  // namespace Tessel::Vela::Toolbox::App
