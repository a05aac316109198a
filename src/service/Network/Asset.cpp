#include "service/Network/Asset.h"

#include "base/Log.h"
#include "service/Network/Invoker.h"

namespace Tessel::Vela::Service::Network {

namespace {

// Keeps a throwing callback from leaving the poll, which can then still return its own result;
// after a completion that is true, so the completion isn't called again.
template <class Call> void Guarded(const char* what, Call&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        Engine::Log::Error("{}", error.what());
    } catch (...) {
        Engine::Log::Error("unknown exception in a download {} callback", what);
    }
}

}  // namespace

std::shared_ptr<Engine::HttpRequest> Asset::Get(const std::string& url, Completed completed, Progress progress) {
    auto handle = Engine::HttpRequest::Create(Engine::HttpMethod::Get, url);
    handle->Send();
    // The poll holds the handle only until it returns true, on the error path as on success.
    Invoker::Invoke([handle, completed = std::move(completed), progress = std::move(progress)]() -> bool {
        const Engine::HttpResult result = handle->result();
        if (result == Engine::HttpResult::ConnectionError || result == Engine::HttpResult::ProtocolError) {
            Engine::Log::Error("{} [GET {}]", handle->error(), handle->RedactedUrl());
            if (completed) Guarded("completion", [&] { completed(nullptr); });
            return true;
        }
        const bool finished = handle->isDone();
        if (progress) Guarded("progress", [&] { progress(handle->downloadProgress()); });
        if (!finished) return false;
        // The pointer refers to text owned by the handle, so a callback that needs it later should
        // copy it.
        if (completed) Guarded("completion", [&] { completed(&handle->text()); });
        return true;
    });
    return handle;
}

}  // namespace Tessel::Vela::Service::Network
