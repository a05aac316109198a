// What the engine knows of each component class: its size for the per-type storage, and the loops
// that run the Update and LateUpdate of all its components in one batch. Private to the engine
// core; GameObject::AddComponent<T> instantiates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <vector>

namespace Tessel::Engine {
class Component;
}

namespace Tessel::Engine::Detail {

// Components of one class that are due for a step, as runs of neighbours in the class's storage
// (each `count` components of the class's size apart, starting at `first`), in the order they became
// due. A batch walks the runs [0, runLimit) that BeginWalk fixed; what is added or removed while it
// walks bumps `changes`, and from then on the batch checks each component's list slot: one removed
// has none, one added during the walk lies at or beyond `slotLimit`.
struct ComponentRun {
    Component* first = nullptr;
    std::uint32_t count = 0;
};

struct DueRuns {
    std::vector<ComponentRun> runs;
    std::size_t runLimit = 0;
    std::uint32_t slotLimit = 0;
    std::uint32_t changes = 0;
    std::uint32_t changesAtWalk = 0;
};

using BatchStep = void (*)(const DueRuns& due);

struct ComponentType {
    std::size_t size = 0;
    std::size_t alignment = 0;
    BatchStep update = nullptr;      // nullptr: the class has no Update of its own
    BatchStep lateUpdate = nullptr;  // likewise LateUpdate
    std::uint16_t index = 0;         // dense and process-wide, in the order classes are first added
};

// Hands out the next type index (running out of them is a contract violation).
std::uint16_t NextComponentTypeIndex();

// Memory for one component of this type in the current engine's storage of the type; freed by
// Component's operator delete, or by ReleaseComponentMemory when the constructor threw.
void* AllocateComponent(const ComponentType& type);
void ReleaseComponentMemory(const ComponentType& type, void* memory);

void LogLifecycleException(Component* component, const char* step, const char* what);

// Runs one lifecycle call, logging an escaping exception instead of ending the frame.
template <typename Call> void Guarded(Component* component, const char* step, Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        LogLifecycleException(component, step, error.what());
    } catch (...) {
        LogLifecycleException(component, step, "unknown exception");
    }
}

// The batch loops of one class: one call site per class, so the branch predictor sees one target.
// Until something is added or removed during the walk the loop reads nothing but the components;
// after, it asks each component whether it is still due in this walk. The runs are indexed anew for
// each run: a call may add to them.
template <typename T> struct Batch {
    using Base = std::enable_if_t<std::is_class_v<T>, Component>;  // complete by the time T is

    // Whether the class has a step of its own. As a friend of Component this sees an inherited
    // Component step by name, while a class's own non-public override stays out of reach.
    static constexpr bool OverridesUpdate() {
        if constexpr (requires { &T::Update; }) {
            return !std::is_same_v<decltype(&T::Update), void (Base::*)()>;
        } else {
            return true;
        }
    }
    static constexpr bool OverridesLateUpdate() {
        if constexpr (requires { &T::LateUpdate; }) {
            return !std::is_same_v<decltype(&T::LateUpdate), void (Base::*)()>;
        } else {
            return true;
        }
    }

    // Every component in a class's batch is exactly of that class, so naming the class's step
    // calls the same function the vtable would; that is only possible where the step is public.
    static constexpr bool NamesUpdate = requires(Base * base) { static_cast<T*>(base)->T::Update(); };
    static constexpr bool NamesLateUpdate = requires(Base * base) { static_cast<T*>(base)->T::LateUpdate(); };

    static Base* At(Base* first, std::uint32_t index) {
        return reinterpret_cast<Base*>(reinterpret_cast<char*>(first) + std::size_t{index} * sizeof(T));
    }

    template <typename Step> static void Walk(const DueRuns& due, Step step) {
        for (std::size_t run = 0; run < due.runLimit; ++run) {
            const ComponentRun current = due.runs[run];
            for (std::uint32_t index = 0; index < current.count; ++index) {
                Base* component = At(current.first, index);
                if (due.changes != due.changesAtWalk && component->listSlot >= due.slotLimit) {
                    continue;  // disabled during the walk, or due only since it began
                }
                step(component);
            }
        }
    }

    static void Update(const DueRuns& due) {
        Walk(due, [](Base* component) {
            if constexpr (NamesUpdate) {
                T* typed = static_cast<T*>(component);
                Guarded(component, "Update", [typed] { typed->T::Update(); });
            } else {
                Guarded(component, "Update", [component] { component->Update(); });
            }
        });
    }
    static void LateUpdate(const DueRuns& due) {
        Walk(due, [](Base* component) {
            if constexpr (NamesLateUpdate) {
                T* typed = static_cast<T*>(component);
                Guarded(component, "LateUpdate", [typed] { typed->T::LateUpdate(); });
            } else {
                Guarded(component, "LateUpdate", [component] { component->LateUpdate(); });
            }
        });
    }
};

template <typename T> const ComponentType& TypeOf() {
    static const ComponentType type = [] {
        ComponentType described;
        described.size = sizeof(T);
        described.alignment = alignof(T);
        described.update = Batch<T>::OverridesUpdate() ? &Batch<T>::Update : nullptr;
        described.lateUpdate = Batch<T>::OverridesLateUpdate() ? &Batch<T>::LateUpdate : nullptr;
        described.index = NextComponentTypeIndex();
        return described;
    }();
    return type;
}

}  // namespace Tessel::Engine::Detail
