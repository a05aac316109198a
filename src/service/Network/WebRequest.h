// WebRequest: the base of every request of the service client. A request object makes at most one
// exchange at a time through the engine's HTTP client and completes it on the main thread through the
// Invoker: once per frame the progress callback gets the download fraction, and when the exchange has
// ended the completion callback gets the finished HttpRequest (status, response text, error), after
// which the handle is released. An exchange without a progress callback is not polled: the network
// thread posts its completion to the Invoker's queue, which runs it in the next frame.
//
// Ownership: requests are always owned by std::shared_ptr (create them with std::make_shared); the
// pending poll keeps its request alive until the exchange has been completed. Dispose() (and dropping
// the last reference) aborts an exchange that still runs.
// Thread affinity: main thread.
#pragma once

#include "base/HttpRequest.h"
#include "service/Network/OrderedTable.h"

#include <functional>
#include <memory>

namespace Tessel::Vela::Service::Network {

// Called once with the finished exchange.
using FinishedCallback = std::function<void(const Engine::HttpRequest&)>;
// Called once per frame with the download fraction 0..1.
using ProgressCallback = std::function<void(float)>;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    WebRequest() = default;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    virtual ~WebRequest();

    // Releases the HTTP handle, aborting an exchange that still runs.
    virtual void Dispose();
    // Builds and starts the exchange; true when it started. The base sends nothing and returns false.
    virtual bool Send(FinishedCallback completed, ProgressCallback progress);

    // Header table, copied into the HTTP request in insertion order when it is sent.
    StringTable& Headers() { return headerTable; }
    const StringTable& Headers() const { return headerTable; }

    // The HTTP handle of the exchange in progress or last made (null at first and once completed).
    const std::shared_ptr<Engine::HttpRequest>& Handle() const { return request; }
    // True while an exchange has been started and has not ended.
    bool HasRunningExchange() const;

protected:
    // Starts `request` and registers its per-frame completion with the Invoker.
    void SendInternal(FinishedCallback completed, ProgressCallback progress);

    std::shared_ptr<Engine::HttpRequest> request;

private:
    void ReleaseHandle();

    StringTable headerTable;
};

}  // namespace Tessel::Vela::Service::Network
