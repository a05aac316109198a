// GetRightRequest: asks the account portal whether the signed-in user holds right 99 (the right that
// unlocks the profiling switch). The token goes in the "Authorization" header as it is, with no
// scheme word. Create with std::make_shared. Thread affinity: main thread.
#pragma once

#include "service/Network/WebRequest.h"
#include "service/NetworkSettings.h"

#include <functional>
#include <string>

namespace Tessel::Vela::Service {

class GetRightRequest : public Network::WebRequest {
public:
    // URL: the right's address at the account portal of `settings`.
    explicit GetRightRequest(const NetworkSettings& settings);

    const std::string URL;
    // Stores the token as header "Authorization".
    void Token(const std::string& token) { Headers().Set("Authorization", token); }

    // `completed` gets true when the portal answered HTTP status 200, false otherwise (any other
    // status, or no answer). An exception it throws is logged.
    bool Send(std::function<void(bool)> completed);
    bool Send(Network::FinishedCallback completed, Network::ProgressCallback progress) override;
};

}  // namespace Tessel::Vela::Service
