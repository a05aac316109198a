// The engine context: the state behind GameObject, FrameLoop, SceneManager, Time, Camera and
// routines, reached only through its operations. Private to the engine core; other layers use the
// public headers.
//
// Its source is split by concern: EngineContext.cpp (the current context, the frame state, teardown),
// ContextLifecycle.cpp (activation, starts, updates, destruction), ContextRoutines.cpp,
// ContextCameras.cpp and ContextScenes.cpp.
#pragma once

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/detail/ComponentStore.h"
#include "engine/detail/FrameClock.h"

#include <array>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tessel::Engine::Detail {

// What a suspended routine waits for.
enum class WaitKind { Running, NextFrame, Seconds, Until, EndOfFrame };

// One started routine: the record its coroutine frames and its awaiters share.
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

class EngineContext {
public:
    EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // ---- frame state (EngineContext.cpp)
    std::thread::id mainThread() const { return mainThreadId; }
    void AdoptCurrentThread() { mainThreadId = std::this_thread::get_id(); }
    bool inFrame() const { return stepping; }
    FramePhase phase() const { return currentPhase; }
    // Inside an activation walk (OnEnable / OnDisable callbacks of SetActive, SetParent, Destroy).
    bool insideActivation() const { return activationDepth > 0; }
    void BeginFrame();
    // Enters a phase, runs the engine's own work of it, then its hooks.
    void RunPhase(FramePhase phase);
    void EndFrame() { stepping = false; }
    bool quitRequested() const { return quit; }
    void RequestQuit();
    Event<>& quitting() { return quittingEvent; }
    FrameClock& clock() { return frameClock; }
    const FrameClock& clock() const { return frameClock; }
    EventHandle AddHook(FramePhase phase, std::function<void()> hook);
    bool RemoveHook(FramePhase phase, EventHandle handle);
    // Destroys every object and stops every routine, before the context is replaced.
    void TearDown();

    // ---- tree and lifecycle (ContextLifecycle.cpp)
    // The storage and update batch of a component class, made on first use.
    ComponentStore& StoreFor(const ComponentType& type);
    const GameObject::Siblings& roots() const { return rootObjects; }
    GameObject::Siblings& SiblingsOf(GameObject* object);
    void Activate(GameObject* object);            // recompute activeInHierarchy of a subtree
    void EnableComponent(Component* component);   // Awake if needed, OnEnable, queue Start
    void DisableComponent(Component* component);  // OnDisable, unlist
    void QueueDestroy(GameObject* object);
    void QueueDestroy(Component* component);
    void DestroyObjectNow(GameObject* object);
    void DestroyComponentNow(Component* component);

    // ---- routines (ContextRoutines.cpp)
    // Lists a routine of its owner and runs its first step.
    void StartRoutine(const std::shared_ptr<RoutineTask>& task);
    void StopRoutines(Component* component);
    void StopRoutine(const std::shared_ptr<RoutineTask>& task);
    // Drops a routine from its owner's list (it has ended or been stopped).
    void ForgetRoutine(const std::shared_ptr<RoutineTask>& task);

    // ---- cameras (ContextCameras.cpp)
    void CameraEnabled(Camera* camera);
    void CameraGone(Camera* camera);  // disabled or destroyed
    // Enabled cameras by depth, then in the order they were enabled.
    std::vector<Camera*> OrderedCameras() const;
    Event<Camera*>& beginCameraRendering() { return cameraHooks.begin; }
    Event<Camera*>& endCameraRendering() { return cameraHooks.end; }
    Event<Camera*>& anyPreCull() { return cameraHooks.preCull; }
    Event<Camera*>& anyPostRender() { return cameraHooks.postRender; }
    void SetRenderer(std::function<void(Camera&)> renderer) { cameraRenderer = std::move(renderer); }
    const std::shared_ptr<const RenderPipelineAsset>& renderPipeline() const { return pipeline; }
    void SetRenderPipeline(std::shared_ptr<const RenderPipelineAsset> asset) { pipeline = std::move(asset); }
    void RenderCamera(Camera* camera);

    // ---- scenes (ContextScenes.cpp)
    void RegisterScene(std::string name, SceneManager::Builder builder);
    bool IsSceneRegistered(std::string_view name) const;
    std::vector<std::string> SceneNames() const;
    void RequestSceneLoad(std::string name) { pendingScene = std::move(name); }
    bool sceneLoadPending() const { return pendingScene.has_value(); }
    const std::string& activeScene() const { return activeSceneName; }
    Event<const std::string&>& sceneLoaded() { return sceneLoadedEvent; }

private:
    // lifecycle
    static ComponentStore& StoreOf(const Component* component) { return ComponentStore::OwnerOf(component); }
    void ListDue(Component* component);  // due for Update / LateUpdate from now on
    void QueueStart(Component* component);
    void RemoveFromPendingStarts(Component* component);
    // Out of the pending starts or its class's update list, whichever it is in.
    void Unlist(Component* component);
    void RetireSubtree(GameObject* object);
    // The objects of a subtree, parent first, depth first.
    static void CollectSubtree(GameObject* object, std::vector<GameObject*>& out);
    void RunPendingStarts();
    void RunUpdates();
    void RunLateUpdates();
    void DrainDestroys();
    // routines
    void ResumeRoutine(const std::shared_ptr<RoutineTask>& task);
    void RunRoutines(bool endOfFrame);
    // cameras
    void RenderCameras();
    void RaiseGuarded(Event<Camera*>& event, Camera* camera, const char* what);
    // scenes
    void ApplySceneLoad();
    void RunHooks(FramePhase phase);

    // First, so that it goes last: the memory of every component.
    std::vector<std::unique_ptr<ComponentStore>> stores;  // by ComponentType::index
    std::vector<ComponentStore*> storesInFirstUse;        // the order batches run in

    // frame state
    std::thread::id mainThreadId = std::this_thread::get_id();
    bool stepping = false;
    bool quit = false;
    FramePhase currentPhase = FramePhase::Input;
    int activationDepth = 0;
    FrameClock frameClock;
    std::array<Event<>, FramePhaseCount> hooks;
    Event<> quittingEvent;

    // tree and lifecycle
    GameObject::Siblings rootObjects;
    std::vector<Component*> pendingStarts;
    std::vector<Component*> startingNow;
    struct DestroyRequest {
        LifetimeHold life;
        GameObject* object = nullptr;
        Component* component = nullptr;
    };
    std::vector<DestroyRequest> destroyQueue;

    // routines, all and by owner
    std::vector<std::shared_ptr<RoutineTask>> routines;
    std::unordered_map<const Component*, std::vector<std::shared_ptr<RoutineTask>>> routinesByOwner;
    bool routinesHaveFinished = false;

    // cameras
    std::vector<Camera*> cameras;
    std::int64_t cameraEnableCounter = 0;
    struct {
        Event<Camera*> begin;
        Event<Camera*> end;
        Event<Camera*> preCull;
        Event<Camera*> postRender;
    } cameraHooks;
    std::shared_ptr<const RenderPipelineAsset> pipeline;
    std::function<void(Camera&)> cameraRenderer;

    // scenes
    std::map<std::string, SceneManager::Builder, std::less<>> scenes;
    std::optional<std::string> pendingScene;
    std::string activeSceneName;
    Event<const std::string&> sceneLoadedEvent;
};

EngineContext& Context();
// Installs a fresh context (the old one must be torn down already).
void ReplaceContext();

}  // namespace Tessel::Engine::Detail
