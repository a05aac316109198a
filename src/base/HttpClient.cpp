#include "base/HttpClient.h"

#include "base/HttpRequest.h"
#include "base/detail/HttpClientCore.h"

#include <atomic>
#include <mutex>

namespace Tessel::Engine {

Detail::SettingsHolder& Detail::Settings() {
    static auto* holder = new SettingsHolder();
    return *holder;
}

using Detail::Settings;

namespace {

// 0: not created yet, 1: alive, 2: destroyed (process exit). After destruction nothing touches it.
std::atomic<int> coreState{0};

struct CoreOwner {
    HttpClient::Core core;
    CoreOwner() { coreState.store(1); }
    ~CoreOwner() { coreState.store(2); }
};

HttpClient::Core* TheCore() {
    if (coreState.load() == 2) return nullptr;
    static CoreOwner owner;
    return coreState.load() == 1 ? &owner.core : nullptr;
}

}  // namespace

void HttpClient::Configure(const HttpClientSettings& value) {
    auto& holder = Settings();
    std::lock_guard lock(holder.mutex);
    holder.value = value;
    holder.connections.store(value.maxConnectionsPerHost, std::memory_order_relaxed);
    holder.generation.fetch_add(1, std::memory_order_release);
}

HttpClientSettings HttpClient::settings() {
    auto& holder = Settings();
    std::lock_guard lock(holder.mutex);
    return holder.value;
}

void HttpClient::Submit(std::shared_ptr<HttpRequest> request) {
    if (Core* core = TheCore()) {
        core->Submit(std::move(request));
    } else {
        request->Finish(HttpResult::ConnectionError, 0, "HTTP client shut down");
    }
}

void HttpClient::Abort(const std::shared_ptr<HttpRequest>& request) {
    if (Core* core = TheCore()) core->Abort(request);
}

std::size_t HttpClient::activeCount() {
    Core* core = coreState.load() == 1 ? TheCore() : nullptr;
    return core != nullptr ? core->activeCount() : 0;
}

}  // namespace Tessel::Engine
