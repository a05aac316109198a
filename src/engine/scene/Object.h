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

// A counted hold on a Lifetime: one pointer wide, so that the object header stays small. A partner
// hold (a transform's, on its object's token) lives and dies with the token and reads the id after
// the token's own; it is told apart by the pointer's lowest bit.
class LifetimeHold {
public:
    LifetimeHold() = default;
    explicit LifetimeHold(Lifetime* token) : bits(reinterpret_cast<std::uintptr_t>(token)) { Acquire(); }
    LifetimeHold(const LifetimeHold& other) : bits(other.bits) { Acquire(); }
    LifetimeHold(LifetimeHold&& other) noexcept : bits(std::exchange(other.bits, 0)) {}
    LifetimeHold& operator=(LifetimeHold other) noexcept {
        std::swap(bits, other.bits);
        return *this;
    }
    ~LifetimeHold() { reset(); }

    // A hold on the same token for a partner object.
    LifetimeHold Partner() const {
        LifetimeHold partner(*this);
        partner.bits |= PartnerBit;
        return partner;
    }
    InstanceId id() const { return get()->id + static_cast<InstanceId>(bits & PartnerBit); }

    void reset() {
        Lifetime* life = get();
        if (life != nullptr && life->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete life;
        }
        bits = 0;
    }
    Lifetime* get() const { return reinterpret_cast<Lifetime*>(bits & ~PartnerBit); }
    Lifetime* operator->() const { return get(); }
    explicit operator bool() const { return bits != 0; }

private:
    static constexpr std::uintptr_t PartnerBit = 1;
    static_assert(alignof(Lifetime) > PartnerBit);
    void Acquire() {
        if (Lifetime* life = get()) {
            life->holders.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::uintptr_t bits = 0;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process; never reused.
    InstanceId GetInstanceID() const { return life.id(); }

    // The token weak references hold.
    const LifetimeHold& lifetime() const { return life; }

    // False once the object has been destroyed. Objects reachable through the tree are alive.
    bool alive() const { return life->alive; }

protected:
    Object();
    // With the id after its own kept for a partner object (see below).
    struct WithPartner {};
    explicit Object(WithPartner);
    // Lives and dies with `owner` and takes the id kept for it (a transform with its scene object).
    explicit Object(const Object& owner, WithPartner);
    ~Object() = default;

    void MarkDestroyed() { life->alive = false; }

private:
    LifetimeHold life;
};

}  // namespace Tessel::Engine
