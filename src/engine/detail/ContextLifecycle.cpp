// The lifecycle of objects and components: activation, enabling, starts, the per-frame updates and
// destruction.
#include "engine/detail/EngineContext.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace Tessel::Engine::Detail {

// ---------------------------------------------------------------------------------------------
// Component memory

std::uint16_t NextComponentTypeIndex() {
    static std::atomic<std::uint32_t> next{0};
    const std::uint32_t index = next.fetch_add(1, std::memory_order_relaxed);
    VELA_ENGINE_REQUIRE(index <= std::numeric_limits<std::uint16_t>::max(),
                        "more than 65536 component classes; the engine numbers them in 16 bits");
    return static_cast<std::uint16_t>(index);
}

void* AllocateComponent(const ComponentType& type) { return Context().StoreFor(type).Allocate(); }

void ReleaseComponentMemory(const ComponentType& type, void* memory) { Component::operator delete(memory, type.size); }

ComponentStore& EngineContext::StoreFor(const ComponentType& type) {
    if (type.index >= stores.size()) {
        stores.resize(type.index + std::size_t{1});
    }
    auto& store = stores[type.index];
    if (!store) {
        store = std::make_unique<ComponentStore>(type);
        storesInFirstUse.push_back(store.get());
    }
    return *store;
}

// ---------------------------------------------------------------------------------------------
// Activation and enabling

GameObject::Siblings& EngineContext::SiblingsOf(GameObject* object) {
    GameObject* parent = object->parent();
    return parent ? parent->childObjects : rootObjects;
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
        ListDue(component);
    } else {
        QueueStart(component);
    }
}

void EngineContext::DisableComponent(Component* component) {
    if (!component->enableCalled) {
        return;
    }
    component->enableCalled = false;
    if (component->startCalled) {
        StoreOf(component).due().Remove(component);
    }
    Guarded(component, "OnDisable", [component] { component->OnDisable(); });
}

// ---------------------------------------------------------------------------------------------
// Starts and updates

// Until its Start runs a component's list slot is its place among the pending starts; after, its
// place in its class's update list.
void EngineContext::QueueStart(Component* component) {
    if (component->listSlot != Component::NoListSlot || component->startCalled) {
        return;
    }
    VELA_ENGINE_REQUIRE(pendingStarts.size() < Component::NoListSlot,
                        "more than 16777214 components waiting for Start; the engine numbers them in 24 bits");
    component->listSlot = static_cast<std::uint32_t>(pendingStarts.size());
    pendingStarts.push_back(component);
}

void EngineContext::RemoveFromPendingStarts(Component* component) {
    if (!component->startCalled && component->listSlot != Component::NoListSlot) {
        pendingStarts[component->listSlot] = nullptr;
        component->listSlot = Component::NoListSlot;
    }
}

void EngineContext::Unlist(Component* component) {
    if (component->startCalled) {
        StoreOf(component).due().Remove(component);
    } else {
        RemoveFromPendingStarts(component);
    }
}

void EngineContext::RunPendingStarts() {
    // Components queued while these start (in Start itself, say) start in the next frame step.
    startingNow.swap(pendingStarts);
    for (Component* component : startingNow) {
        if (component != nullptr) {
            component->listSlot = Component::NoListSlot;
        }
    }
    for (std::size_t i = 0; i < startingNow.size(); ++i) {
        Component* component = startingNow[i];
        if (component == nullptr || component->startCalled || !component->enableCalled || component->destroyQueued ||
            component->owner->destroyPending()) {
            continue;  // a disabled or inactive one is queued again by its next OnEnable
        }
        RemoveFromPendingStarts(component);  // queued again by a disable and enable before its turn
        component->startCalled = true;
        Guarded(component, "Start", [component] { component->Start(); });
        if (component->enableCalled) {
            ListDue(component);
        }
    }
    startingNow.clear();
}

void EngineContext::ListDue(Component* component) {
    ComponentStore& store = StoreOf(component);
    if (store.type().update != nullptr || store.type().lateUpdate != nullptr) {
        store.due().Add(component);
    }
}

// One batch per class, in the order the classes were first added; a batch whose class is first added
// during the walk has nothing due before the next one.
void EngineContext::RunUpdates() {
    for (ComponentStore* store : storesInFirstUse) {
        store->due().BeginWalk();
    }
    for (std::size_t i = 0; i < storesInFirstUse.size(); ++i) {
        ComponentStore& store = *storesInFirstUse[i];
        if (store.type().update != nullptr) {
            store.RunUpdates();
        }
    }
}

void EngineContext::RunLateUpdates() {
    for (ComponentStore* store : storesInFirstUse) {
        store->due().BeginWalk();
    }
    for (std::size_t i = 0; i < storesInFirstUse.size(); ++i) {
        ComponentStore& store = *storesInFirstUse[i];
        if (store.type().lateUpdate != nullptr) {
            store.RunLateUpdates();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Destruction

void EngineContext::CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    for (const auto& child : object->childObjects.items()) {
        CollectSubtree(child.get(), out);
    }
}

void EngineContext::QueueDestroy(GameObject* object) {
    object->destroyQueued = true;
    destroyQueue.push_back({object->lifetime(), object, nullptr});
}

void EngineContext::QueueDestroy(Component* component) {
    component->destroyQueued = true;
    destroyQueue.push_back({component->lifetime(), nullptr, component});
}

void EngineContext::DestroyObjectNow(GameObject* object) {
    if (object->destroying || !object->alive()) {
        return;
    }
    RetireSubtree(object);
    // The memory goes; the sibling list closes the hole on its next read.
    SiblingsOf(object).Remove(object).reset();
}

void EngineContext::RetireSubtree(GameObject* object) {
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
            Unlist(raw);
            raw->MarkDestroyed();
        }
        member->MarkDestroyed();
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
    Unlist(component);
    component->MarkDestroyed();
    auto& list = component->owner->componentList;
    auto position = std::find_if(list.begin(), list.end(), [component](const std::unique_ptr<Component>& owned) {
        return owned.get() == component;
    });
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

}  // namespace Tessel::Engine::Detail
