// Object: the identity shared by scene objects, their transforms and their components. Every object
// has a process-unique instance id and a lifetime token; weak references (Ref<T>) hold the token and
// read as empty once the object is destroyed.
//
// Ownership: objects are owned by the engine tree (a root by the engine context, a child by its
// parent object, a component by its object); never delete one yourself, call Destroy. Thread
// affinity: main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Tessel::Engine {

using InstanceId = std::int64_t;

// Shared between an object and the weak references to it; `alive` turns false once when the object
// is destroyed (after its OnDestroy ran), before its memory is released. It lives as long as
// something holds it. The object's instance id lives here too, so that the object itself carries
// one pointer of identity (a component's header stays small).
struct Lifetime {
    explicit Lifetime(InstanceId id) : id(id) {}
    const InstanceId id;
    std::atomic<std::uint32_t> holders{0};
    bool alive = true;
};

// A counted hold on a Lifetime: one pointer wide, so that the object header stays small.
class LifetimeHold {
public:
    LifetimeHold() = default;
    explicit LifetimeHold(Lifetime* token) : life(token) { Acquire(); }
    LifetimeHold(const LifetimeHold& other) : life(other.life) { Acquire(); }
    LifetimeHold(LifetimeHold&& other) noexcept : life(std::exchange(other.life, nullptr)) {}
    LifetimeHold& operator=(LifetimeHold other) noexcept {
        std::swap(life, other.life);
        return *this;
    }
    ~LifetimeHold() { reset(); }

    void reset() {
        if (life != nullptr && life->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete life;
        }
        life = nullptr;
    }
    Lifetime* get() const { return life; }
    Lifetime* operator->() const { return life; }
    explicit operator bool() const { return life != nullptr; }

private:
    void Acquire() {
        if (life != nullptr) {
            life->holders.fetch_add(1, std::memory_order_relaxed);
        }
    }
    Lifetime* life = nullptr;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process; never reused.
    InstanceId GetInstanceID() const { return life->id; }

    // The token weak references hold.
    const LifetimeHold& lifetime() const { return life; }

    // False once the object has been destroyed. Objects reachable through the tree are alive.
    bool alive() const { return life->alive; }

protected:
    Object();
    ~Object() = default;

    void MarkDestroyed() { life->alive = false; }

private:
    LifetimeHold life;
};

}  // namespace Tessel::Engine
