#include "service/account/GetRightRequest.h"

#include "base/Log.h"

namespace Tessel::Vela::Service {

GetRightRequest::GetRightRequest(const NetworkSettings& settings)
    : URL("https://" + settings.accountPortal + "/user/right/own/99") {}

bool GetRightRequest::Send(Network::FinishedCallback completed, Network::ProgressCallback progress) {
    request = Engine::HttpRequest::Create(Engine::HttpMethod::Get, URL);
    SendInternal(std::move(completed), std::move(progress));
    return true;
}

bool GetRightRequest::Send(std::function<void(bool)> completed) {
    return Send(
        [completed = std::move(completed)](const Engine::HttpRequest& finished) {
            if (!completed) return;
            const bool granted =
                finished.result() != Engine::HttpResult::ConnectionError && finished.responseCode() == 200;
            try {
                completed(granted);
            } catch (const std::exception& error) {
                Engine::Log::Error("{}", error.what());
            }
        },
        nullptr);
}

}  // namespace Tessel::Vela::Service
