#include "engine/detail/EngineContext.h"

#include "base/Log.h"

#include <fmt/format.h>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace Tessel::Engine::Detail {

namespace {

// Leaked on purpose: components that outlive main() must not find a destroyed context. Reset()
// replaces it after tearing the old tree down.
EngineContext* current = nullptr;

// Gives the dynamic class of the component, or the mangled name if demangling fails. The demangled
// buffer comes from malloc, hence the free, which accepts null.
std::string TypeName(const Component* component) {
    const char* mangled = typeid(*component).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : mangled;
    std::free(readable);
    return name;
}

}  // namespace

EngineContext& Context() {
    if (current == nullptr) {
        current = new EngineContext();
    }
    return *current;
}

void ReplaceContext() {
    EngineContext* old = current;
    // The new context is installed before the old one is deleted, so destructors that call
    // Context() reach a live object.
    current = new EngineContext();
    delete old;
}

// Returned by reference so that callers can set it; each thread has its own, null at first.
GameObject*& ConstructingOwner() {
    thread_local GameObject* owner = nullptr;
    return owner;
}

void RequireMainThread(const char* operation) {
    // The main thread is the one that created the context, unless AdoptCurrentThread has changed
    // it. If this call is what creates the context, the calling thread becomes the main thread and
    // passes.
    if (std::this_thread::get_id() != Context().mainThread()) [[unlikely]] {
        ContractViolation("main thread",
                          fmt::format("{} called from a thread other than the engine's main thread; only the main "
                                      "thread changes the tree: set a flag on the worker and act on it from a "
                                      "routine or a frame hook",
                                      operation),
                          __FILE__, __LINE__);
    }
}

void LogLifecycleException(Component* component, const char* step, const char* what) {
    const GameObject* owner = component->gameObject();
    Log::Error("{} of {} on '{}' threw: {}", step, TypeName(component), owner ? owner->name() : std::string("?"), what);
}

EngineContext::EngineContext() = default;

// ---------------------------------------------------------------------------------------------
// Frame state

void EngineContext::BeginFrame() {
    frameClock.Advance();
    stepping = true;
}

void EngineContext::RunPhase(FramePhase phase) {
    currentPhase = phase;
    switch (phase) {
    case FramePhase::Input:
    case FramePhase::NetworkCompletions: break;  // hooks only
    case FramePhase::PendingStarts: RunPendingStarts(); break;
    case FramePhase::Update: RunUpdates(); break;
    case FramePhase::LateUpdate: RunLateUpdates(); break;
    // Routines are visited twice in a frame: here for frame, time and condition waits, and in
    // EndOfFrame for those waiting for the end of the frame.
    case FramePhase::Routines: RunRoutines(false); break;
    case FramePhase::CameraRendering: RenderCameras(); break;
    case FramePhase::EndOfFrame: RunRoutines(true); break;
    case FramePhase::DeferredDestroys: DrainDestroys(); break;
    case FramePhase::SceneLoad: ApplySceneLoad(); break;
    }
    // Hooks come last and see the finished work of their phase: a SceneLoad hook, for example,
    // finds the new scene already built.
    RunHooks(phase);
}

void EngineContext::RunHooks(FramePhase phase) {
    auto& phaseHooks = hooks[static_cast<std::size_t>(phase)];
    if (phaseHooks.Empty()) {
        return;
    }
    try {
        phaseHooks.Raise();
    } catch (const std::exception& error) {
        Log::Error("A {} frame hook threw: {}", ToString(phase), error.what());
    } catch (...) {
        Log::Error("A {} frame hook threw an unknown exception", ToString(phase));
    }
}

EventHandle EngineContext::AddHook(FramePhase phase, std::function<void()> hook) {
    return hooks[static_cast<std::size_t>(phase)].Add(std::move(hook));
}

bool EngineContext::RemoveHook(FramePhase phase, EventHandle handle) {
    return hooks[static_cast<std::size_t>(phase)].Remove(handle);
}

void EngineContext::RequestQuit() {
    if (quit) {
        return;
    }
    // Set before the event, so a handler that requests a quit again returns at once and the event
    // is not raised twice.
    quit = true;
    quittingEvent.Raise();
}

// ---------------------------------------------------------------------------------------------
// Teardown

void EngineContext::TearDown() {
    // OnDestroy may create objects; give such teardown a few rounds, then drop what is left.
    for (int round = 0; round < 8 && !rootObjects.empty(); ++round) {
        // An OnDestroy may destroy a later root at once (DestroyImmediate is allowed outside a frame).
        std::vector<std::pair<GameObject*, LifetimeHold>> all;
        all.reserve(rootObjects.size());
        for (const auto& root : rootObjects.items()) {
            all.emplace_back(root.get(), root->lifetime());
        }
        for (const auto& [root, life] : all) {
            // The hold keeps the alive flag readable even if the object behind root is already
            // gone, so root is not touched until the flag has been checked.
            if (life->alive) {
                DestroyObjectNow(root);
            }
        }
        DrainDestroys();
    }
    // StopRoutine leaves both lists as they are, so they are cleared afterwards.
    for (const auto& task : routines) {
        StopRoutine(task);
    }
    routines.clear();
    routinesByOwner.clear();
    if (!rootObjects.empty()) {
        Log::Warning("Engine reset: {} objects created during teardown were released without OnDestroy",
                     rootObjects.size());
        std::vector<GameObject*> left;
        for (const auto& root : rootObjects.items()) {
            left.push_back(root.get());
        }
        // An index, because push_back may invalidate iterators. With roots A and B and a child C
        // under A, the list becomes A, B, C.
        for (std::size_t i = 0; i < left.size(); ++i) {  // grows: each member's children follow it
            GameObject* member = left[i];
            for (const auto& component : member->componentList) {
                component->MarkDestroyed();
            }
            member->MarkDestroyed();
            for (const auto& child : member->childObjects.items()) {
                left.push_back(child.get());
            }
        }
        // The list holds raw pointers, so it is emptied before the objects are released.
        cameras.clear();
        rootObjects.Clear();
    }
}

}  // namespace Tessel::Engine::Detail
