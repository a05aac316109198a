// Account records of the service client: what the user typed to sign in (AccountInfo) and the access
// rights that sign-in returns (AccessInfo), with per-service host overrides (DomainList). Plain values;
// the API secret in AccessInfo signs requests and is never sent, logged or written out.
#pragma once

#include <string>

namespace Tessel::Vela::Service {

struct AccountInfo {
    std::string Username;
    std::string Password;
};

// Host overrides; an empty text means the built-in host of that service kind applies.
struct DomainList {
    std::string DevCenter;
    std::string VelaLocalization;
    std::string VelaBlockStorage;
    bool operator==(const DomainList&) const = default;
};

struct AccessInfo {
    std::string APIKey;
    std::string APISecret;
    DomainList Domains;
    bool operator==(const AccessInfo&) const = default;
};

}  // namespace Tessel::Vela::Service
