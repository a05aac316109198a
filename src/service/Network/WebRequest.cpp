#include "service/Network/WebRequest.h"

#include "base/Contract.h"
#include "base/Log.h"
#include "service/Network/Invoker.h"

namespace Tessel::Vela::Service::Network {

WebRequest::~WebRequest() { ReleaseHandle(); }

void WebRequest::Dispose() { ReleaseHandle(); }

void WebRequest::ReleaseHandle() {
    if (!request) return;
    // Abort comes before reset because a pending completion holds its own reference to the handle,
    // so dropping this one alone would not end the exchange.
    request->Abort();
    request.reset();
}

bool WebRequest::Send(FinishedCallback /*completed*/, ProgressCallback /*progress*/) { return false; }

bool WebRequest::HasRunningExchange() const { return request && request->wasSent() && !request->isDone(); }

void WebRequest::SendInternal(FinishedCallback completed, ProgressCallback progress) {
    if (!request) {
        Engine::Log::Error("Null Request Error.");
        return;
    }
    std::shared_ptr<WebRequest> self = weak_from_this().lock();
    VELA_ENGINE_REQUIRE(self != nullptr,
                        "a WebRequest must be owned by a std::shared_ptr; create it with std::make_shared");

    for (const auto& [name, value] : headerTable) request->SetRequestHeader(name, value);

    // Completes the exchange on the main thread: the caller's callback, then the handle is released
    // unless a newer exchange of the same request has replaced it.
    auto complete = [self = std::move(self), handle = request, completed = std::move(completed)] {
        if (completed) {
            try {
                completed(*handle);
            } catch (const std::exception& error) {
                Engine::Log::Error("{}", error.what());
            } catch (...) {
                Engine::Log::Error("unknown exception in a completion callback");
            }
        }
        if (self->request == handle) self->request.reset();
    };

    if (!progress) {
        // Nothing to do every frame: the network thread posts the completion when the exchange ends.
        Invoker::Expect();
        // Registered before Send, so that an exchange which ends at once still finds its callback.
        request->OnFinished([complete = std::move(complete)]() mutable { Invoker::Post(std::move(complete)); });
        request->Send();
        return;
    }

    request->Send();
    Invoker::Invoke([handle = request, complete = std::move(complete), progress = std::move(progress)]() -> bool {
        try {
            progress(handle->downloadProgress());
        } catch (const std::exception& error) {
            Engine::Log::Error("{}", error.what());
        } catch (...) {
            Engine::Log::Error("unknown exception in a progress callback");
        }
        // Tested after the progress call, so the pass that completes has also reported the final
        // fraction; false keeps the poll for another frame.
        if (!handle->isDone()) return false;
        complete();
        return true;
    });
}

}  // namespace Tessel::Vela::Service::Network
