#include "service/Network/Invoker.h"

#include "engine/platform/Application.h"
#include "base/Contract.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "base/Log.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Tessel::Vela::Service::Network {

namespace {

using Work = std::unique_ptr<std::function<bool()>>;

struct Registry {
    std::mutex listLock;                        // the registry lock: guards `incoming` and `posted`
    std::vector<Work> incoming;                 // registered, not yet taken into the walk
    std::vector<std::function<void()>> posted;  // completions handed over, in posting order
    std::atomic<std::size_t> pending{0};        // polled entries + completions expected or queued

    // Main thread only.
    std::vector<Work> walked;   // polled work in registration order; a removed entry is null until compacted
    std::vector<Work> retired;  // removed during a round; freed when the outermost round ends
    int depth = 0;              // rounds in progress (a callback may run a round of its own)

    std::mutex connectLock;
    bool connected = false;
};

// Never destroyed: work still pending at process exit may hold requests whose teardown must not
// race the registry's own destruction. An engine reset drops every frame hook, so the registry then
// forgets that it was connected and the next Invoke hooks it up again.
Registry& TheRegistry() {
    static auto* registry = new Registry();
    return *registry;
}

const Engine::ResetHandlerRegistration resetRegistration{[] {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.connectLock);
    registry.connected = false;
}};

template <class Call> void Logged(Call&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        Engine::Log::Error("{}", error.what());
    } catch (...) {
        Engine::Log::Error("unknown exception in a pending network step");
    }
}

// Moves newly registered work to the end of the walk; false when there was none.
bool TakeIncoming(Registry& registry) {
    std::lock_guard lock(registry.listLock);
    if (registry.incoming.empty()) return false;
    for (Work& work : registry.incoming) registry.walked.push_back(std::move(work));
    registry.incoming.clear();
    return true;
}

}  // namespace

void Invoker::Invoke(std::function<bool()> work) {
    if (!work) return;
    ConnectToFrameUpdate();
    auto& registry = TheRegistry();
    auto entry = std::make_unique<std::function<bool()>>(std::move(work));
    registry.pending.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(registry.listLock);
    registry.incoming.push_back(std::move(entry));
}

void Invoker::Expect() {
    ConnectToFrameUpdate();
    TheRegistry().pending.fetch_add(1, std::memory_order_relaxed);
}

void Invoker::Post(std::function<void()> completion) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.listLock);
    registry.posted.push_back(std::move(completion));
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

std::size_t Invoker::PendingCount() { return TheRegistry().pending.load(std::memory_order_relaxed); }

void Invoker::Execute() {
    auto& registry = TheRegistry();
    ++registry.depth;

    std::vector<std::function<void()>> completions;
    {
        std::lock_guard lock(registry.listLock);
        completions.swap(registry.posted);
    }
    for (auto& completion : completions) {
        if (completion) Logged(completion);
        registry.pending.fetch_sub(1, std::memory_order_relaxed);
    }

    TakeIncoming(registry);
    for (std::size_t index = 0;; ++index) {
        if (index >= registry.walked.size() && !TakeIncoming(registry)) break;
        // The entry lives on the heap and is only freed after the outermost round, so it stays valid
        // while it runs even when it registers more work or runs a round itself.
        std::function<bool()>* work = registry.walked[index].get();
        if (work == nullptr) continue;  // removed by a nested round
        bool finished = false;
        Logged([&] { finished = (*work)(); });
        if (!finished) continue;
        Work& slot = registry.walked[index];
        if (slot.get() != work) continue;  // already removed by a nested round
        registry.retired.push_back(std::move(slot));
        registry.pending.fetch_sub(1, std::memory_order_relaxed);
    }

    if (--registry.depth == 0) {
        std::erase_if(registry.walked, [](const Work& work) { return work == nullptr; });
        registry.retired.clear();
    }
}

}  // namespace Tessel::Vela::Service::Network
