// The engine context: the state behind GameObject, FrameLoop, SceneManager, Time and routines.
// Private to the engine core; other layers use the public headers.
#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/GraphicsSettings.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"

#include <array>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Tessel::Engine::Detail {

// What a suspended routine waits for.
enum class WaitKind { Running, NextFrame, Seconds, Until, EndOfFrame };

struct RoutineTask {
    Component* owner = nullptr;
    std::coroutine_handle<Routine::promise_type> top;  // owned
    std::coroutine_handle<> leaf;                      // innermost suspended routine
    WaitKind wait = WaitKind::Running;
    std::int64_t waitFrame = 0;
    double waitUntilTime = 0.0;
    std::function<bool()> predicate;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;

    ~RoutineTask();
    void DestroyFrames();
};

// A list of components dispatched every frame (Update or LateUpdate). Removal leaves a hole that
// is compacted before the next dispatch, so the list may change while it is walked.
class ComponentList {
public:
    explicit ComponentList(std::int32_t Component::*slot) : slotMember(slot) {}
    void Add(Component* component);
    void Remove(Component* component);
    template <typename Call>
    void Dispatch(Call call);
    void Clear();
    std::size_t size() const { return items.size(); }

private:
    void Compact();
    std::int32_t Component::*slotMember;
    std::vector<Component*> items;
    bool holes = false;
};

class EngineContext {
public:
    EngineContext();

    // tree
    std::vector<GameObject::Owned> roots;
    std::vector<GameObject::Owned>& SiblingsOf(GameObject* object);

    // lifecycle lists
    ComponentList updates{&Component::updateSlot};
    ComponentList lateUpdates{&Component::lateUpdateSlot};
    std::vector<Component*> pendingStarts;
    std::vector<Component*> startingNow;
    struct DestroyRequest {
        std::shared_ptr<Lifetime> life;
        GameObject* object = nullptr;
        Component* component = nullptr;
    };
    std::vector<DestroyRequest> destroyQueue;

    // routines
    std::vector<std::shared_ptr<RoutineTask>> routines;
    bool routinesHaveFinished = false;

    // cameras
    std::vector<Camera*> cameras;
    std::int64_t cameraEnableCounter = 0;
    Event<Camera*> beginCameraRendering;
    Event<Camera*> endCameraRendering;
    Event<Camera*> anyPreCull;
    Event<Camera*> anyPostRender;
    std::shared_ptr<const RenderPipelineAsset> renderPipeline;
    std::function<void(Camera&)> renderer;

    // scenes
    std::map<std::string, SceneManager::Builder, std::less<>> scenes;
    std::optional<std::string> pendingScene;
    std::string activeScene;
    Event<const std::string&> sceneLoaded;

    // frame loop and clock
    std::array<Event<>, FramePhaseCount> hooks;
    Event<> quitting;
    bool quit = false;
    bool inFrame = false;
    FramePhase phase = FramePhase::Input;
    double stepSeconds = 1.0 / 60.0;
    bool realClock = false;
    int targetFrameRate = 0;
    double time = 0.0;
    double deltaTime = 0.0;
    double levelLoadTime = 0.0;
    std::int64_t frameCount = 0;
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastStepAt = startedAt;
    std::thread::id mainThread = std::this_thread::get_id();
    int activationDepth = 0;

    // operations used by the public classes
    void Activate(GameObject* object);                   // recompute activeInHierarchy of a subtree
    void EnableComponent(Component* component);          // Awake if needed, OnEnable, queue Start
    void DisableComponent(Component* component);         // OnDisable, unlist, stop routines
    void QueueStart(Component* component);
    void RemoveFromPendingStarts(Component* component);
    void DestroyObjectNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void StopRoutines(Component* component);
    void StopRoutine(const std::shared_ptr<RoutineTask>& task);
    void ResumeRoutine(const std::shared_ptr<RoutineTask>& task);
    void RunPendingStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunRoutines(bool endOfFrame);
    void RenderCameras();
    void RenderCamera(Camera* camera);
    void RaiseGuarded(Event<Camera*>& event, Camera* camera, const char* what);
    void DrainDestroys();
    void ApplySceneLoad();
    void TearDown();
};

EngineContext& Context();
// Installs a fresh context (the old one must be torn down already).
void ReplaceContext();

// Runs one lifecycle call, logging an escaping exception instead of ending the frame.
template <typename Call>
void Guarded(Component* component, const char* step, Call call);
void LogLifecycleException(Component* component, const char* step, const char* what);

template <typename Call>
void Guarded(Component* component, const char* step, Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        LogLifecycleException(component, step, error.what());
    } catch (...) {
        LogLifecycleException(component, step, "unknown exception");
    }
}

template <typename Call>
void ComponentList::Dispatch(Call call) {
    if (holes) {
        Compact();
    }
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (Component* component = items[i]) {
            call(component);
        }
    }
}

}  // namespace Tessel::Engine::Detail
