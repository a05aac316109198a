#include "service/Network/Invoker.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace Tessel::Vela::Service::Network {

namespace {

using Work = std::shared_ptr<std::function<bool()>>;

struct Registry {
    std::mutex listLock;  // the registry lock
    std::vector<Work> pending;
    std::mutex connectLock;
    bool connected = false;
};

// Never destroyed: work still pending at process exit may hold requests whose teardown must not
// race the registry's own destruction. An engine reset drops every frame hook, so the registry then
// forgets that it was connected and the next Invoke hooks it up again.
Registry& TheRegistry() {
    static auto* registry = [] {
        auto* created = new Registry();
        Engine::AddResetHandler([created] {
            std::lock_guard lock(created->connectLock);
            created->connected = false;
        });
        return created;
    }();
    return *registry;
}

}  // namespace

void Invoker::Invoke(std::function<bool()> work) {
    if (!work) return;
    ConnectToFrameUpdate();
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.listLock);
    registry.pending.push_back(std::make_shared<std::function<bool()>>(std::move(work)));
}

void Invoker::ConnectToFrameUpdate() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.connectLock);
    if (registry.connected) return;
    if (Engine::Application::isEditor()) return;
    registry.connected = true;
    Engine::FrameLoop::AddHook(Engine::FramePhase::NetworkCompletions, [] { Execute(); });
}

bool Invoker::IsConnectedToFrameUpdate() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.connectLock);
    return registry.connected;
}

std::size_t Invoker::PendingCount() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.listLock);
    return registry.pending.size();
}

void Invoker::Execute() {
    auto& registry = TheRegistry();
    std::size_t index = 0;
    for (;;) {
        Work work;
        {
            std::lock_guard lock(registry.listLock);
            if (index >= registry.pending.size()) break;
            work = registry.pending[index];
        }
        bool finished = false;
        try {
            finished = (*work)();
        } catch (const std::exception& error) {
            Engine::Log::Error("{}", error.what());
        } catch (...) {
            Engine::Log::Error("unknown exception in a pending network step");
        }
        if (!finished) {
            ++index;
            continue;
        }
        // Remove exactly this entry; only the walk removes, so it is at `index` unless a nested walk
        // removed entries before it.
        std::lock_guard lock(registry.listLock);
        auto& list = registry.pending;
        if (index < list.size() && list[index] == work) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        } else if (auto it = std::find(list.begin(), list.end(), work); it != list.end()) {
            list.erase(it);
        }
    }
}

}  // namespace Tessel::Vela::Service::Network
