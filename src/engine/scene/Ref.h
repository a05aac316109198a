// Ref<T>: a weak reference to a scene object, a transform or a component. It reads as empty (null)
// once its target has been destroyed, so it is the way to keep hold of something across frames that
// you do not own ("a tip whose component has been destroyed counts as no tip").
//
//   Ref<Text> label = panel->GetComponent<Text>();
//   if (label) label->SetText("...");          // safe even after the label's object was destroyed
//
// Destroy is deferred to the end of the frame step, so a Ref still reads its target during the rest
// of the frame in which Destroy was called. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Object.h"

#include <concepts>
#include <cstddef>
#include <utility>

namespace Tessel::Engine {

template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : pointer(target), life(target ? ObjectOf(target).lifetime() : LifetimeHold()) {}

    template <typename U>
    requires std::convertible_to<U*, T*> Ref(const Ref<U>& other) : pointer(other.pointer), life(other.life) {}

    // The target, or nullptr when there is none or it has been destroyed.
    T* Get() const { return (life && life->alive) ? pointer : nullptr; }

    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }

    void Reset() {
        pointer = nullptr;
        life.reset();
    }

    // Compares the current targets, so two refs to destroyed objects are equal (both empty).
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    template <typename U> friend class Ref;

    static const Object& ObjectOf(const T* target) { return *static_cast<const Object*>(target); }

    T* pointer = nullptr;
    LifetimeHold life;
};

}  // namespace Tessel::Engine
