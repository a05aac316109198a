// GameObject: a scene object — a name, an active flag, one Transform, components and children.
//
//   GameObject* panel = GameObject::Create("Panel", canvasObject);   // child of canvasObject
//   auto* text = panel->AddComponent<Text>();
//   GameObject* save = panel->FindChild("SaveToggle", /*includeInactive=*/true);
//   Destroy(panel);                                                   // at the end of the frame
//
// Activation: activeSelf is the object's own flag; activeInHierarchy is true when it and all its
// ancestors are active. Deactivating an object calls OnDisable on every enabled component of its
// subtree and stops their routines; activating calls (Awake the first time, then) OnEnable. Both walk
// the subtree parent first, components in the order they were added. A callback may change the tree
// during the walk; every object is judged by its state at the moment the walk reaches it.
//
// Destruction (Destroy) is deferred to the "deferred destroys" phase at the end of the frame step.
// Destroying an object destroys its whole subtree: first OnDisable for every component that is
// enabled and active (parent first), then OnDestroy for every component whose Awake ran (parent
// first, so a parent's teardown can still read its children), then every weak reference to the
// subtree reads empty and the memory is released. DestroyImmediate does the same at once; it is for
// teardown and tests and may not be called inside a frame step.
//
// Ownership: the engine owns root objects, an object owns its children and components; pointers
// returned here stay valid until the object is destroyed (keep a Ref<> across frames).
// Thread affinity: main thread only; changing the tree from another thread is a contract violation.
#pragma once

#include "engine/scene/Component.h"
#include "base/Contract.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tessel::Engine {

namespace Detail {
// Set while a component is constructed by AddComponent, so that Component() knows its owner.
GameObject*& ConstructingOwner();
void RequireMainThread(const char* operation);
}  // namespace Detail

class GameObject : public Object {
public:
    // Creates an active object, as the last child of `parent` (nullptr: a root object of the
    // current scene). Its local pose is the identity.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    const std::string& name() const { return objectName; }
    void SetName(std::string value) { objectName = std::move(value); }
    // Free-form tag; "MainCamera" marks the camera that Camera::main() returns.
    const std::string& tag() const { return objectTag; }
    void SetTag(std::string value) { objectTag = std::move(value); }
    bool CompareTag(std::string_view value) const { return objectTag == value; }
    int layer() const { return objectLayer; }
    void SetLayer(int value) { objectLayer = value; }

    void SetActive(bool value);
    bool activeSelf() const { return activeFlag; }
    bool activeInHierarchy() const { return activeInTree; }

    Transform* transform() { return &transformData; }
    const Transform* transform() const { return &transformData; }

    GameObject* parent() const;
    std::vector<GameObject*> children() const;  // a snapshot, in sibling order
    int childCount() const { return static_cast<int>(childObjects.size()); }
    GameObject* GetChild(int index) const;
    // Depth-first (pre-order) search of the descendants for an object with this name; inactive
    // objects and their subtrees are skipped unless includeInactive. nullptr when none.
    GameObject* FindChild(std::string_view childName, bool includeInactive = false) const;

    // Attaches a new component constructed from `args`; see Component for when Awake/OnEnable run.
    template <typename T, typename... Args> T* AddComponent(Args&&... args);

    // The first component of type T (or derived from it) on this object, or nullptr.
    template <typename T> T* GetComponent() const;
    template <typename T> std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth-first; inactive objects are skipped unless
    // includeInactive (whether the component itself is enabled does not matter).
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The first component of type T, in the order of GetComponentsInChildren, whose object is named
    // `objectName` (this object included). Several objects may share a name (a slider and a label
    // "TFSProgress"): the lookup is by name and kind together. nullptr when none.
    template <typename T>
    T* FindComponentInChildren(std::string_view objectName, bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <typename T> T* GetComponentInParent(bool includeInactive = false) const;
    std::vector<Component*> components() const;  // a snapshot, in the order added

    // Keeps the object's hierarchy through scene loads. Applies to the object's root: a child
    // cannot outlive a load without its root.
    void DontDestroyOnLoad();
    bool dontDestroyOnLoad() const;

    // True once Destroy was called for it or an ancestor (it still exists until the frame ends).
    bool destroyPending() const;

    // --- whole-tree queries (roots in order, each depth-first) ---
    static std::vector<GameObject*> RootObjects();
    // The first active object with this name, or nullptr.
    static GameObject* Find(std::string_view objectName);
    template <typename T> static T* FindObjectOfType(bool includeInactive = false);
    template <typename T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

private:
    friend class Transform;
    friend class Component;
    friend class Detail::EngineContext;
    friend void Destroy(GameObject* object);

    explicit GameObject(std::string name);
    ~GameObject();
    struct Deleter {
        void operator()(GameObject* object) const { delete object; }
    };
    using Owned = std::unique_ptr<GameObject, Deleter>;

    // The children of an object, or the root objects: owned, in sibling order. Removing one leaves a
    // hole that the next read closes, so tearing down many siblings costs one pass, not a search and
    // a shift for each.
    class Siblings {
    public:
        const std::vector<Owned>& items() const;
        std::size_t size() const { return list.size() - holes; }
        bool empty() const { return size() == 0; }
        void Append(Owned object);
        Owned Remove(GameObject* object);
        // Index of a member in sibling order.
        std::size_t IndexOf(const GameObject* object) const;
        // Moves the member at `from` to `to`, shifting the ones between.
        void Move(std::size_t from, std::size_t to);
        void Clear();

    private:
        void Compact() const;
        mutable std::vector<Owned> list;
        mutable std::size_t holes = 0;
    };

    void PrepareAddComponent() const;
    void AttachComponent(std::unique_ptr<Component> component);

    std::string objectName;
    std::string objectTag;
    int objectLayer = 0;
    bool activeFlag = true;
    bool activeInTree = true;
    bool keepOnLoad = false;
    bool destroyQueued = false;
    bool destroying = false;
    std::uint32_t siblingSlot = 0;  // position in the parent's (or the roots') Siblings
    Transform transformData;
    std::vector<std::unique_ptr<Component>> componentList;
    Siblings childObjects;
};

// Destroys the object (with its subtree) or the component at the end of the current frame step.
// nullptr and repeated calls are ignored.
void Destroy(GameObject* object);
void Destroy(Component* component);
inline void Destroy(std::nullptr_t) {}
// Destroys at once; for teardown and tests only: a contract violation inside a frame step.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

// ---- template implementations ----

template <typename T, typename... Args> T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
    static_assert(alignof(T) <= 64, "AddComponent<T>: a component may not be aligned beyond a cache line");
    PrepareAddComponent();
    const Detail::ComponentType& type = Detail::TypeOf<T>();
    void* memory = Detail::AllocateComponent(type);
    GameObject*& constructing = Detail::ConstructingOwner();
    GameObject* previous = constructing;
    constructing = this;
    T* component = nullptr;
    try {
        component = ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        constructing = previous;
        Detail::ReleaseComponentMemory(type, memory);
        throw;
    }
    constructing = previous;
    AttachComponent(std::unique_ptr<Component>(component));
    return component;
}

template <typename T> T* GameObject::GetComponent() const {
    static_assert(!std::is_same_v<T, Transform>, "use transform() to reach the Transform");
    for (const auto& component : componentList) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            return typed;
        }
    }
    return nullptr;
}

template <typename T> std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> result;
    for (const auto& component : componentList) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            result.push_back(typed);
        }
    }
    return result;
}

template <typename T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInTree) {
        return nullptr;
    }
    if (T* own = GetComponent<T>()) {
        return own;
    }
    for (const auto& child : childObjects.items()) {
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> result;
    if (!includeInactive && !activeInTree) {
        return result;
    }
    for (T* own : GetComponents<T>()) {
        result.push_back(own);
    }
    for (const auto& child : childObjects.items()) {
        for (T* found : child->GetComponentsInChildren<T>(includeInactive)) {
            result.push_back(found);
        }
    }
    return result;
}

template <typename T>
T* GameObject::FindComponentInChildren(std::string_view objectName, bool includeInactive) const {
    if (!includeInactive && !activeInTree) {
        return nullptr;
    }
    if (objectName == this->objectName) {
        if (T* own = GetComponent<T>()) {
            return own;
        }
    }
    for (const auto& child : childObjects.items()) {
        if (T* found = child->FindComponentInChildren<T>(objectName, includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T> T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* object = this; object != nullptr; object = object->parent()) {
        if (!includeInactive && !object->activeInTree) {
            continue;
        }
        if (T* found = object->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <typename T> T* GameObject::FindObjectOfType(bool includeInactive) {
    for (GameObject* root : RootObjects()) {
        if (T* found = root->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T> std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> result;
    for (GameObject* root : RootObjects()) {
        for (T* found : root->GetComponentsInChildren<T>(includeInactive)) {
            result.push_back(found);
        }
    }
    return result;
}

template <typename T> T* Component::GetComponent() const { return owner->GetComponent<T>(); }

}  // namespace Tessel::Engine
