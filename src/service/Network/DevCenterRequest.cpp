#include "service/Network/DevCenterRequest.h"

#include "base/UrlText.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Tessel::Vela::Service::Network {

namespace {

// The enum can hold a number that has no name, since its underlying type is fixed: a cast 7 gives
// "Unsupported service 7". Being noreturn, it lets the Url methods end after the switch without a
// return.
[[noreturn]] void Unsupported(ServiceType type) {
    throw std::invalid_argument(fmt::format("Unsupported service {}", static_cast<std::int32_t>(type)));
}

}  // namespace

// True means that the exchange was handed on, not that it succeeded; the outcome goes to the
// callback.
bool DevCenterRequest::SendGet(std::string url, FinishedCallback completed, ProgressCallback progress) {
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Get, std::move(url));
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

std::string GetVelaServiceList::Url() const {
    switch (Type) {
    case ServiceType::VelaCLS:
        return "https://" + GetDomain() + "/cloud/vela-blocks/groups?token=" + Engine::PercentEncode(Token);
    case ServiceType::VelaBlocks:
        return fmt::format("https://{0}/cloud/spatialmaps?page={1}&size={2}&scale=2&token={3}", GetDomain(), Page, Size,
                           Engine::PercentEncode(Token));
    }
    Unsupported(Type);
}

bool GetVelaServiceList::Send(FinishedCallback completed, ProgressCallback progress) {
    // Url runs before SendGet, so an unsupported type throws with no request created and the
    // callback not called.
    return SendGet(Url(), std::move(completed), std::move(progress));
}

std::string GetAnonymousServiceInfo::Url() const {
    switch (Type) {
    case ServiceType::VelaCLS: return "https://" + anonymousInfoHost + "/anonymous/cls/" + AppId;
    case ServiceType::VelaBlocks: return "https://" + anonymousInfoHost + "/anonymous/spatialmaps/" + AppId;
    }
    Unsupported(Type);
}

bool GetAnonymousServiceInfo::Send(FinishedCallback completed, ProgressCallback progress) {
    return SendGet(Url(), std::move(completed), std::move(progress));
}

std::string GetVersionTableRequest::Url() const {
    // The name "cls" gives the path /public/versions/cls-table; Name goes in as it is, without
    // percent-encoding.
    return "https://" + versionTableHost + "/public/versions/" + Name + "-table";
}

bool GetVersionTableRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    // Built here because SendGet belongs to DevCenterRequest, from which this class does not
    // derive.
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Get, Url());
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

std::string GetBlocksPanoramaHDRequest::Url() const {
    return "https://" + GetDomain() + "/cloud/anonymous/map360/high";
}

bool GetBlocksPanoramaHDRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    return SendGet(Url(), std::move(completed), std::move(progress));
}

LoginRequest::LoginRequest(const NetworkSettings& settings)
    : Address("https://" + settings.accountPortal + "/user/login/mobile") {}

std::string LoginRequest::EncodedForm() const {
    std::string body;
    for (const auto& [key, value] : Form) {
        if (!body.empty()) body += '&';
        body += Engine::PercentEncode(key);
        body += '=';
        body += Engine::PercentEncode(value);
    }
    return body;
}

bool LoginRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Post, Address);
    // The body is encoded from Form at this moment; an empty Form sends an empty body.
    request->SetBody(EncodedForm(), "application/x-www-form-urlencoded");
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

}  // namespace Tessel::Vela::Service::Network
