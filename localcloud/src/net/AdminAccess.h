// Who may use the admin interface: requests on the admin host that carry this start's token as
// "Authorization: Bearer <token>". The token is random per start and written to `admin-token` in the
// state folder (mode 0600), where tests and scripts of the same user read it. Immutable after
// construction; safe to share between threads.
#pragma once

#include "routes/Exchange.h"

#include <filesystem>
#include <string>

namespace Tessel::Vela::LocalCloud {

class AdminAccess {
public:
    // Makes a fresh token and writes it atomically to `stateDir`/admin-token; throws when it cannot.
    explicit AdminAccess(const std::filesystem::path& stateDir);
    // A fixed token (tests of the check itself); nothing is written.
    static AdminAccess WithToken(std::string token);

    // Whether the request carries the token (compared in constant time).
    bool Allows(const Exchange& exchange) const;
    const std::string& Token() const { return token; }

    static constexpr const char* FileName = "admin-token";

private:
    AdminAccess() = default;
    std::string token;
};

}  // namespace Tessel::Vela::LocalCloud
