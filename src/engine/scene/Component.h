// Component: behaviour attached to a scene object. Derive from it, override the lifecycle steps you
// need, and attach it with GameObject::AddComponent<T>(constructor arguments...):
//
//   class Spinner : public Component {
//   public:
//       explicit Spinner(float speed) : speed(speed) {}
//       void Start() override { label = gameObject()->FindChild("Label", true); }
//       void Update() override {
//           transform()->SetLocalRotation(transform()->localRotation() *
//               glm::angleAxis(glm::radians(speed * float(Time::deltaTime())), glm::vec3(0, 1, 0)));
//       }
//       void OnDestroy() override { /* save, release */ }
//   private:
//       float speed; Ref<GameObject> label;
//   };
//   auto* spinner = object->AddComponent<Spinner>(90.0f);
//
// Lifecycle (the engine calls these; never call them yourself):
//   Awake      once, when the object is (or first becomes) active in the hierarchy; at AddComponent
//              time for an active object. Runs even when the component is disabled.
//   OnEnable   each time the component becomes enabled while its object is active in the hierarchy
//              (right after Awake the first time).
//   Start      once, before the first Update, in the "pending starts" phase of the next frame step
//              (deferred while the component is disabled or its object inactive; skipped for good
//              when Destroy was called before it ran).
//   Update     every frame while enabled and active (a component added or enabled during the
//              Update phase first updates in the next frame).
//   LateUpdate every frame after all Updates, under the same conditions.
//   OnPreRender / OnPostRender  around the rendering of a camera on this component's object.
//   OnDisable  when it stops being enabled-and-active (disable, deactivation, destruction).
//   OnDestroy  once, when destroyed (only if Awake ran). Destroy is deferred to the end of the frame.
// An exception escaping a lifecycle step is logged as an error and the loop goes on.
//
// gameObject() and transform() are valid from the constructor on (AddComponent sets the owner before
// constructing). Destructors must not touch the tree; do teardown in OnDestroy.
//
// Update and LateUpdate run in batches, one per component class: the classes in the order their
// first component was added since the last engine reset, each class's components in the order they
// became due (started, or enabled again). A batch calls its class's step by name, so the compiler can
// inline it, when the step is public; otherwise through the vtable, still from one call site per
// class. The components of a class sit side by side in the engine's storage of that class, and the
// engine's own fields are kept to 28 bytes, so that a small component is 32 bytes and two share a
// cache line. Alignment beyond a cache line is refused.
//
// Ownership: the object owns its components. Thread affinity: main thread only.
#pragma once

#include "engine/scene/ComponentType.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::Engine {

class GameObject;
class Transform;

namespace Detail {
class EngineContext;
class ComponentList;
template <typename T> struct Batch;
}  // namespace Detail

class Component : public Object {
public:
    virtual ~Component();

    GameObject* gameObject() const { return owner; }
    Transform* transform() const;
    // The object's name.
    const std::string& name() const;

    // The enabled flag (Behaviour.enabled). A disabled component gets no Start, Update or LateUpdate;
    // changing it calls OnEnable / OnDisable when the object is active in the hierarchy.
    bool enabled() const { return enabledFlag; }
    void SetEnabled(bool value);
    // True between OnEnable and OnDisable: enabled and the object active in the hierarchy.
    bool isActiveAndEnabled() const { return enableCalled; }

    // Starts a routine owned by this component and runs its first step at once. The object must be
    // active in the hierarchy; otherwise the routine is dropped with an error and the handle is empty.
    RoutineHandle StartCoroutine(Routine routine);
    // Stops one routine of this component (no effect when it already ended or belongs to another).
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    template <typename T> T* GetComponent() const;  // on the same object; see GameObject

    // Components live in the engine's per-class storage; deleting one (the engine does) returns it.
    static void operator delete(void* memory, std::size_t size);

protected:
    Component();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnPreRender() {}
    virtual void OnPostRender() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Detail::EngineContext;
    friend class Detail::ComponentList;
    friend class Camera;
    template <typename T> friend struct Detail::Batch;
    friend void Destroy(Component* component);

    // 28 bytes with the vtable pointer and Object's lifetime token, so that a component with a float
    // or two fits in 32; cold state (the routines it owns) is kept by the engine context, and the
    // class's storage is found from the component's address.
    GameObject* owner;
    // Its place in a list: the pending starts until Start ran, its class's update list after.
    static constexpr std::uint32_t NoListSlot = (1u << 24) - 1;
    std::uint32_t listSlot : 24 = NoListSlot;
    bool enabledFlag : 1 = true;
    bool awakeCalled : 1 = false;
    bool enableCalled : 1 = false;
    bool startCalled : 1 = false;
    bool destroyQueued : 1 = false;
    bool destroyStarted : 1 = false;
    bool ownsRoutines : 1 = false;
};

}  // namespace Tessel::Engine

// GameObject completes this header (Component::GetComponent is defined there).
#include "engine/scene/GameObject.h"
