// Storage of the components of one class, side by side in 64 KiB chunks, and the list of those
// that are due for Update and LateUpdate. One store per class per engine context; private to the
// engine core. Every chunk (and the block of its own that a large component gets) is aligned to
// its size and begins with the store it belongs to, so that a component's address finds its store.
#pragma once

#include "engine/scene/ComponentType.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tessel::Engine::Detail {

// The components due for a per-frame step, in the order they became due, kept both as a list (for
// the bookkeeping) and as runs of storage neighbours (for the walk). Removal leaves a hole, so the
// list may change while it is walked; holes close when the next walk begins, and what is added
// during a walk waits for the next one.
class ComponentList {
public:
    explicit ComponentList(std::size_t stride) : stride(stride) {}
    void Add(Component* component);
    void Remove(Component* component);
    // Closes the holes and fixes the extent of the coming walk.
    void BeginWalk();
    const DueRuns& walk() const { return due; }
    void Clear();

private:
    void Extend(Component* component);  // appends to the runs
    std::size_t stride;
    std::vector<Component*> entries;
    DueRuns due;
    bool holes = false;
};

class ComponentStore {
public:
    static constexpr std::size_t ChunkBytes = 64 * 1024;
    // Larger components come from the heap, each in a block of its own.
    static constexpr std::size_t LargestPooled = 8 * 1024;

    explicit ComponentStore(const ComponentType& type);
    ~ComponentStore();
    ComponentStore(const ComponentStore&) = delete;
    ComponentStore& operator=(const ComponentStore&) = delete;

    const ComponentType& type() const { return described; }

    void* Allocate();
    // The store that handed out the memory at `memory` (anywhere within a component's first 64 KiB).
    static ComponentStore& OwnerOf(const void* memory);
    // Gives back the memory of a component of `size` bytes, to the store that handed it out.
    static void Release(void* memory, std::size_t size);

    ComponentList& due() { return dueList; }
    void RunUpdates() { described.update(dueList.walk()); }
    void RunLateUpdates() { described.lateUpdate(dueList.walk()); }

private:
    void AddChunk();
    void Free(void* memory);

    const ComponentType& described;
    std::size_t stride;
    std::vector<void*> chunks;
    void* freeSlots = nullptr;  // a list threaded through the first word of each free slot
    char* unused = nullptr;     // the untouched tail of the newest chunk
    char* unusedEnd = nullptr;
    ComponentList dueList;
};

}  // namespace Tessel::Engine::Detail
