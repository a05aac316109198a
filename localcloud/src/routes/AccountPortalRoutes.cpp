// Account portal: sign-in with user name and password (a URL-encoded form) and the rights query,
// which authenticates with the bare token in the "Authorization" header.
#include "routes/Replies.h"
#include "routes/Routes.h"
#include "routes/Signature.h"

#include <algorithm>

namespace Tessel::Vela::LocalCloud {

namespace {

Reply Login(const ServiceContext& context, const Exchange& exchange) {
    if (exchange.IsMultipart || exchange.ContentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return DevCenterError(400, "expected an application/x-www-form-urlencoded form");
    const FormPart* username = exchange.FormValue("username");
    const FormPart* password = exchange.FormValue("password");
    if (username == nullptr || password == nullptr) return DevCenterError(400, "username and password required");
    const Account* account = context.TheWorld.FindAccountByUsername(username->Content);
    // An unknown user costs the same hashing work as a wrong password.
    const PasswordHash fallback{1000, "no such user", std::string(32, '\0')};
    const PasswordHash& stored = account ? account->Password : fallback;
    auto derived = Pbkdf2Sha256(password->Content, stored.Salt, stored.Iterations, stored.Hash.size());
    if (account == nullptr || !ConstantTimeEquals(derived, stored.Hash))
        return DevCenterError(401, "invalid username or password");
    Json body;
    body["apiKey"] = account->ApiKey;
    body["apiSecret"] = account->ApiSecret;
    body["token"] = account->Token;
    return DevCenterSuccess(body);
}

Reply OwnRight(const ServiceContext& context, const Exchange& exchange) {
    const std::string* token = exchange.HeaderValue("Authorization");
    if (token == nullptr || token->empty()) return DevCenterError(401, "unauthorized");
    const Account* account = context.TheWorld.FindAccountByToken(*token);
    if (account == nullptr) return DevCenterError(401, "unauthorized");
    const std::string& text = exchange.PathParameters.at(0);
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return DevCenterError(404, "not found");
    int right = std::stoi(text);
    if (std::find(account->Rights.begin(), account->Rights.end(), right) == account->Rights.end())
        return DevCenterError(403, "forbidden");
    return DevCenterSuccess(Json{{"value", true}});
}

}  // namespace

void RegisterAccountPortalRoutes(Router& router, ServiceContext& context) {
    router.Add(HostKind::AccountPortal, "POST", "/user/login/mobile",
               [&context](const Exchange& exchange) { return Login(context, exchange); });
    router.Add(HostKind::AccountPortal, "GET", "/user/right/own/{}",
               [&context](const Exchange& exchange) { return OwnRight(context, exchange); });
}

}  // namespace Tessel::Vela::LocalCloud
