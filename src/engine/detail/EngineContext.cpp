#include "engine/detail/EngineContext.h"

#include "engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace Tessel::Engine::Detail {

namespace {

// Leaked on purpose: components that outlive main() must not find a destroyed context. Reset()
// replaces it after tearing the old tree down.
EngineContext* current = nullptr;

std::string TypeName(const Component* component) {
    const char* mangled = typeid(*component).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : mangled;
    std::free(readable);
    return name;
}

// The objects of a subtree, parent first.
void CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    for (GameObject* child : object->children()) {
        CollectSubtree(child, out);
    }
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
    current = new EngineContext();
    delete old;
}

GameObject*& ConstructingOwner() {
    thread_local GameObject* owner = nullptr;
    return owner;
}

void RequireMainThread(const char* operation) {
    if (std::this_thread::get_id() != Context().mainThread) [[unlikely]] {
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
    Log::Error("{} of {} on '{}' threw: {}", step, TypeName(component), owner ? owner->name() : std::string("?"),
               what);
}

// ---------------------------------------------------------------------------------------------
// RoutineTask

RoutineTask::~RoutineTask() { DestroyFrames(); }

void RoutineTask::DestroyFrames() {
    if (top) {
        auto frame = std::exchange(top, {});
        leaf = {};
        predicate = nullptr;
        frame.destroy();  // destroys nested routines through the Routine objects they are held in
    }
}

// ---------------------------------------------------------------------------------------------
// ComponentList

void ComponentList::Add(Component* component) {
    std::int32_t& slot = component->*slotMember;
    if (slot >= 0) {
        return;
    }
    slot = static_cast<std::int32_t>(items.size());
    items.push_back(component);
}

void ComponentList::Remove(Component* component) {
    std::int32_t& slot = component->*slotMember;
    if (slot < 0) {
        return;
    }
    items[static_cast<std::size_t>(slot)] = nullptr;
    slot = -1;
    holes = true;
}

void ComponentList::Compact() {
    std::size_t write = 0;
    for (Component* component : items) {
        if (component != nullptr) {
            component->*slotMember = static_cast<std::int32_t>(write);
            items[write++] = component;
        }
    }
    items.resize(write);
    holes = false;
}

void ComponentList::Clear() {
    for (Component* component : items) {
        if (component != nullptr) {
            component->*slotMember = -1;
        }
    }
    items.clear();
    holes = false;
}

// ---------------------------------------------------------------------------------------------
// EngineContext

EngineContext::EngineContext() = default;

std::vector<GameObject::Owned>& EngineContext::SiblingsOf(GameObject* object) {
    GameObject* parent = object->parent();
    return parent ? parent->childObjects : roots;
}

void EngineContext::Activate(GameObject* object) {
    const GameObject* parent = object->parent();
    const bool shouldBeActive =
        object->activeFlag && !object->destroying && (parent == nullptr || parent->activeInTree);
    if (shouldBeActive == object->activeInTree) {
        return;  // nothing changes below either
    }
    object->activeInTree = shouldBeActive;
    ++activationDepth;
    // Callbacks may change the tree; every step looks at the state as it is now.
    const std::size_t componentCount = object->componentList.size();
    for (std::size_t i = 0; i < componentCount && i < object->componentList.size(); ++i) {
        Component* component = object->componentList[i].get();
        if (object->activeInTree) {
            EnableComponent(component);
        } else {
            DisableComponent(component);
            StopRoutines(component);
        }
    }
    for (GameObject* child : object->children()) {
        if (child->parent() == object) {
            Activate(child);
        }
    }
    --activationDepth;
}

void EngineContext::EnableComponent(Component* component) {
    GameObject* object = component->owner;
    if (!object->activeInTree || component->destroyStarted) {
        return;
    }
    if (!component->awakeCalled) {
        component->awakeCalled = true;
        Guarded(component, "Awake", [component] { component->Awake(); });
    }
    if (!object->activeInTree || !component->enabledFlag || component->enableCalled || component->destroyStarted) {
        return;
    }
    component->enableCalled = true;
    Guarded(component, "OnEnable", [component] { component->OnEnable(); });
    if (!component->enableCalled) {
        return;  // OnEnable disabled it again
    }
    if (component->startCalled) {
        if (component->wantsUpdate) {
            updates.Add(component);
        }
        if (component->wantsLateUpdate) {
            lateUpdates.Add(component);
        }
    } else {
        QueueStart(component);
    }
}

void EngineContext::DisableComponent(Component* component) {
    if (!component->enableCalled) {
        return;
    }
    component->enableCalled = false;
    updates.Remove(component);
    lateUpdates.Remove(component);
    Guarded(component, "OnDisable", [component] { component->OnDisable(); });
}

void EngineContext::QueueStart(Component* component) {
    if (component->pendingStartSlot >= 0 || component->startCalled) {
        return;
    }
    component->pendingStartSlot = static_cast<std::int32_t>(pendingStarts.size());
    pendingStarts.push_back(component);
}

void EngineContext::RemoveFromPendingStarts(Component* component) {
    if (component->pendingStartSlot >= 0) {
        pendingStarts[static_cast<std::size_t>(component->pendingStartSlot)] = nullptr;
        component->pendingStartSlot = -1;
    }
}

void EngineContext::RunPendingStarts() {
    // Components queued while these start (in Start itself, say) start in the next frame step.
    startingNow.swap(pendingStarts);
    for (Component* component : startingNow) {
        if (component != nullptr) {
            component->pendingStartSlot = -1;
        }
    }
    for (std::size_t i = 0; i < startingNow.size(); ++i) {
        Component* component = startingNow[i];
        if (component == nullptr || component->startCalled || !component->enableCalled ||
            component->destroyQueued || component->owner->destroyPending()) {
            continue;  // a disabled or inactive one is queued again by its next OnEnable
        }
        component->startCalled = true;
        Guarded(component, "Start", [component] { component->Start(); });
        if (component->enableCalled) {
            if (component->wantsUpdate) {
                updates.Add(component);
            }
            if (component->wantsLateUpdate) {
                lateUpdates.Add(component);
            }
        }
    }
    startingNow.clear();
}

void EngineContext::RunUpdates() {
    updates.Dispatch([](Component* component) {
        Guarded(component, "Update", [component] { component->Update(); });
    });
}

void EngineContext::RunLateUpdates() {
    lateUpdates.Dispatch([](Component* component) {
        Guarded(component, "LateUpdate", [component] { component->LateUpdate(); });
    });
}

// ---------------------------------------------------------------------------------------------
// Destruction

void EngineContext::DestroyObjectNow(GameObject* object) {
    if (object->destroying || !object->alive()) {
        return;
    }
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* member : subtree) {
        member->destroying = true;
    }
    // 1. OnDisable (and routines stop) for everything that was active.
    Activate(object);
    // 2. OnDestroy, parent first, for every component whose Awake ran.
    for (GameObject* member : subtree) {
        for (std::size_t i = 0; i < member->componentList.size(); ++i) {
            Component* component = member->componentList[i].get();
            if (component->destroyStarted) {
                continue;
            }
            component->destroyStarted = true;
            if (component->awakeCalled) {
                Guarded(component, "OnDestroy", [component] { component->OnDestroy(); });
            }
        }
    }
    // 3. Weak references read empty from here on; nothing of the subtree is listed anywhere.
    for (GameObject* member : subtree) {
        for (const auto& component : member->componentList) {
            Component* raw = component.get();
            StopRoutines(raw);
            updates.Remove(raw);
            lateUpdates.Remove(raw);
            RemoveFromPendingStarts(raw);
            raw->MarkDestroyed();
        }
        member->MarkDestroyed();
    }
    // 4. Release the memory.
    auto& siblings = SiblingsOf(object);
    auto position = std::find_if(siblings.begin(), siblings.end(),
                                 [object](const GameObject::Owned& owned) { return owned.get() == object; });
    if (position != siblings.end()) {
        GameObject::Owned owned = std::move(*position);
        siblings.erase(position);
        owned.reset();
    }
}

void EngineContext::DestroyComponentNow(Component* component) {
    if (component->destroyStarted || !component->alive()) {
        return;
    }
    component->destroyQueued = true;
    DisableComponent(component);
    StopRoutines(component);
    component->destroyStarted = true;
    if (component->awakeCalled) {
        Guarded(component, "OnDestroy", [component] { component->OnDestroy(); });
    }
    StopRoutines(component);
    updates.Remove(component);
    lateUpdates.Remove(component);
    RemoveFromPendingStarts(component);
    component->MarkDestroyed();
    auto& list = component->owner->componentList;
    auto position = std::find_if(list.begin(), list.end(),
                                 [component](const std::unique_ptr<Component>& owned) { return owned.get() == component; });
    if (position != list.end()) {
        std::unique_ptr<Component> owned = std::move(*position);
        list.erase(position);
        owned.reset();
    }
}

void EngineContext::DrainDestroys() {
    // Destroy calls made by OnDisable/OnDestroy during the drain are handled in the same drain.
    for (std::size_t i = 0; i < destroyQueue.size(); ++i) {
        DestroyRequest request = std::move(destroyQueue[i]);
        if (!request.life || !request.life->alive) {
            continue;
        }
        if (request.object != nullptr) {
            DestroyObjectNow(request.object);
        } else if (request.component != nullptr) {
            DestroyComponentNow(request.component);
        }
    }
    destroyQueue.clear();
}

// ---------------------------------------------------------------------------------------------
// Routines

void EngineContext::StopRoutines(Component* component) {
    if (component->routines.empty()) {
        return;
    }
    auto tasks = std::move(component->routines);
    component->routines.clear();
    for (const auto& task : tasks) {
        StopRoutine(task);
    }
}

void EngineContext::StopRoutine(const std::shared_ptr<RoutineTask>& task) {
    if (task->finished) {
        return;
    }
    task->finished = true;
    routinesHaveFinished = true;
    if (task->running) {
        task->stopRequested = true;  // its frames go once it has suspended
    } else {
        task->DestroyFrames();
    }
}

void EngineContext::ResumeRoutine(const std::shared_ptr<RoutineTask>& task) {
    if (task->finished || !task->leaf) {
        return;
    }
    task->wait = WaitKind::Running;
    task->predicate = nullptr;
    task->running = true;
    task->leaf.resume();
    task->running = false;
    if (task->stopRequested) {
        task->DestroyFrames();
        return;
    }
    if (!task->top.done()) {
        return;
    }
    if (std::exception_ptr error = task->top.promise().exception) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            LogLifecycleException(task->owner, "Routine", exception.what());
        } catch (...) {
            LogLifecycleException(task->owner, "Routine", "unknown exception");
        }
    }
    task->finished = true;
    routinesHaveFinished = true;
    task->DestroyFrames();
    std::erase(task->owner->routines, task);
}

void EngineContext::RunRoutines(bool endOfFrame) {
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<RoutineTask> task = routines[i];
        if (task->finished) {
            continue;
        }
        bool ready = false;
        switch (task->wait) {
            case WaitKind::NextFrame:
                ready = !endOfFrame && frameCount > task->waitFrame;
                break;
            case WaitKind::Seconds:
                ready = !endOfFrame && frameCount > task->waitFrame && time >= task->waitUntilTime;
                break;
            case WaitKind::Until:
                if (!endOfFrame && frameCount > task->waitFrame) {
                    try {
                        ready = !task->predicate || task->predicate();
                    } catch (const std::exception& exception) {
                        LogLifecycleException(task->owner, "Routine wait condition", exception.what());
                        StopRoutine(task);
                        std::erase(task->owner->routines, task);
                    }
                }
                break;
            case WaitKind::EndOfFrame:
                ready = endOfFrame && frameCount >= task->waitFrame;
                break;
            case WaitKind::Running:
                break;
        }
        if (ready && !task->finished) {
            ResumeRoutine(task);
        }
    }
    if (routinesHaveFinished) {
        std::erase_if(routines, [](const std::shared_ptr<RoutineTask>& task) { return task->finished; });
        routinesHaveFinished = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Cameras

void EngineContext::RenderCameras() {
    std::vector<Camera*> order = Camera::allCameras();
    for (Camera* camera : order) {
        if (camera->alive() && camera->isActiveAndEnabled()) {
            RenderCamera(camera);
        }
    }
}

void EngineContext::RenderCamera(Camera* camera) {
    ++camera->renders;
    const bool universal = renderPipeline != nullptr && renderPipeline->universal;
    RaiseGuarded(universal ? beginCameraRendering : anyPreCull, camera, "begin-camera-rendering");
    RaiseGuarded(camera->PreRender, camera, "PreRender");
    GameObject* object = camera->gameObject();
    const std::size_t count = object->componentList.size();
    for (std::size_t i = 0; i < count && i < object->componentList.size(); ++i) {
        Component* component = object->componentList[i].get();
        if (component->enableCalled) {
            Guarded(component, "OnPreRender", [component] { component->OnPreRender(); });
        }
    }
    if (renderer) {
        try {
            renderer(*camera);
        } catch (const std::exception& error) {
            Log::Error("Rendering camera '{}' failed: {}", object->name(), error.what());
        }
    }
    for (std::size_t i = 0; i < count && i < object->componentList.size(); ++i) {
        Component* component = object->componentList[i].get();
        if (component->enableCalled) {
            Guarded(component, "OnPostRender", [component] { component->OnPostRender(); });
        }
    }
    RaiseGuarded(camera->PostRender, camera, "PostRender");
    RaiseGuarded(universal ? endCameraRendering : anyPostRender, camera, "end-camera-rendering");
}

void EngineContext::RaiseGuarded(Event<Camera*>& event, Camera* camera, const char* what) {
    if (event.Empty()) {
        return;
    }
    try {
        event.Raise(camera);
    } catch (const std::exception& error) {
        Log::Error("A {} handler of camera '{}' threw: {}", what, camera->gameObject()->name(), error.what());
    } catch (...) {
        Log::Error("A {} handler of camera '{}' threw an unknown exception", what, camera->gameObject()->name());
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes and teardown

void EngineContext::ApplySceneLoad() {
    if (!pendingScene) {
        return;
    }
    const std::string name = std::move(*pendingScene);
    pendingScene.reset();
    auto scene = scenes.find(name);
    if (scene == scenes.end()) {
        Log::Error("Scene '{}' was unregistered before it could load; the current scene stays", name);
        return;
    }
    std::vector<GameObject*> doomed;
    for (const auto& root : roots) {
        if (!root->keepOnLoad) {
            doomed.push_back(root.get());
        }
    }
    for (GameObject* root : doomed) {
        DestroyObjectNow(root);
    }
    DrainDestroys();
    activeScene = name;
    levelLoadTime = time;
    const SceneManager::Builder builder = scene->second;  // the builder may re-register scenes
    if (builder) {
        try {
            builder();
        } catch (const std::exception& error) {
            Log::Error("Building scene '{}' failed: {}", name, error.what());
        } catch (...) {
            Log::Error("Building scene '{}' failed with an unknown exception", name);
        }
    }
    Log::Info("Scene '{}' loaded", name);
    try {
        sceneLoaded.Raise(activeScene);
    } catch (const std::exception& error) {
        Log::Error("A scene-loaded handler of '{}' threw: {}", name, error.what());
    }
}

void EngineContext::TearDown() {
    // OnDestroy may create objects; give such teardown a few rounds, then drop what is left.
    for (int round = 0; round < 8 && !roots.empty(); ++round) {
        std::vector<GameObject*> all;
        for (const auto& root : roots) {
            all.push_back(root.get());
        }
        for (GameObject* root : all) {
            DestroyObjectNow(root);
        }
        DrainDestroys();
    }
    for (const auto& task : routines) {
        StopRoutine(task);
    }
    routines.clear();
    if (!roots.empty()) {
        Log::Warning("Engine reset: {} objects created during teardown were released without OnDestroy",
                     roots.size());
        for (const auto& root : roots) {
            std::vector<GameObject*> subtree;
            CollectSubtree(root.get(), subtree);
            for (GameObject* member : subtree) {
                for (const auto& component : member->componentList) {
                    component->MarkDestroyed();
                }
                member->MarkDestroyed();
            }
        }
        cameras.clear();
        roots.clear();
    }
}

}  // namespace Tessel::Engine::Detail
