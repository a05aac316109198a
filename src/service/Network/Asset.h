// Asset: a plain download (no headers, no signature) completed on the main thread. The completion
// gets the response bytes, or null when the exchange failed at the network level or the server
// answered with status 400 or more (the client's error text is logged). Progress gets the download
// fraction once per frame. Thread affinity: main thread.
#pragma once

#include "base/HttpRequest.h"

#include <functional>
#include <memory>
#include <string>

namespace Tessel::Vela::Service::Network {

class Asset {
public:
    using Completed = std::function<void(const std::string* bytes)>;
    using Progress = std::function<void(float fraction)>;

    // Starts the download and returns its running handle at once.
    static std::shared_ptr<Engine::HttpRequest> Get(const std::string& url, Completed completed,
                                                    Progress progress = nullptr);
};

}  // namespace Tessel::Vela::Service::Network
