// Object: the identity shared by scene objects, their transforms and their components. Every object
// has a process-unique instance id and a lifetime token; weak references (Ref<T>) hold the token and
// read as empty once the object is destroyed.
//
// Ownership: objects are owned by the engine tree (a root by the engine context, a child by its
// parent object, a component by its object); never delete one yourself, call Destroy. Thread
// affinity: main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace Tessel::Engine {

using InstanceId = std::int64_t;

// Shared between an object and the weak references to it; `alive` turns false once when the object
// is destroyed (after its OnDestroy ran), before its memory is released.
struct Lifetime {
    bool alive = true;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process; never reused.
    InstanceId GetInstanceID() const { return instanceId; }

    // The token weak references hold.
    const std::shared_ptr<Lifetime>& lifetime() const { return life; }

    // False once the object has been destroyed. Objects reachable through the tree are alive.
    bool alive() const { return life->alive; }

protected:
    Object();
    // Shares another object's lifetime (a transform lives and dies with its scene object).
    explicit Object(std::shared_ptr<Lifetime> sharedLifetime);
    ~Object() = default;

    void MarkDestroyed() { life->alive = false; }

private:
    InstanceId instanceId;
    std::shared_ptr<Lifetime> life;
};

}  // namespace Tessel::Engine
