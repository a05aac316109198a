#include "engine/detail/ComponentStore.h"

#include "engine/scene/Component.h"
#include "base/Contract.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VELA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VELA_POISON(address, size) ((void)(address), (void)(size))
#define VELA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace Tessel::Engine::Detail {

namespace {

// Each chunk starts with the store it belongs to, so that a component's memory finds its store.
struct ChunkHeader {
    ComponentStore* store;
};

constexpr std::size_t CacheLine = 64;
// Where a chunk's (or a large component's block's) first component begins.
constexpr std::size_t HeaderBytes = CacheLine;
static_assert(sizeof(ChunkHeader) <= HeaderBytes);

// A size of 100 with an alignment of 16 gives 115 / 16 * 16 = 112, so neighbouring slots stay
// aligned.
std::size_t RoundUp(std::size_t value, std::size_t to) { return (value + to - 1) / to * to; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// ComponentList

void ComponentList::Add(Component* component) {
    if (component->listSlot != Component::NoListSlot) {
        return;
    }
    // Slot numbers stay below NoListSlot, which is reserved as the mark of an unlisted component.
    VELA_ENGINE_REQUIRE(entries.size() < Component::NoListSlot,
                        "more than 16777214 components of one class due for update; the engine numbers them in "
                        "24 bits");
    component->listSlot = static_cast<std::uint32_t>(entries.size());
    entries.push_back(component);
    Extend(component);
    ++due.changes;
}

// Lengthens the last run when the component lies directly behind it. With a stride of 112, a run
// of 3 starting at offset 64 expects its next member at 64 + 336 = 400; another address starts a
// new run.
void ComponentList::Extend(Component* component) {
    if (!due.runs.empty()) {
        ComponentRun& last = due.runs.back();
        if (reinterpret_cast<const char*>(last.first) + last.count * stride ==
            reinterpret_cast<const char*>(component)) {
            ++last.count;
            return;
        }
    }
    due.runs.push_back({component, 1});
}

// The runs still cover the component's storage until the next BeginWalk; its listSlot of
// NoListSlot, which is never below slotLimit, tells that it is no longer due.
void ComponentList::Remove(Component* component) {
    if (component->listSlot == Component::NoListSlot) {
        return;
    }
    entries[component->listSlot] = nullptr;
    component->listSlot = Component::NoListSlot;
    holes = true;
    ++due.changes;
}

void ComponentList::BeginWalk() {
    if (holes) {
        due.runs.clear();
        std::size_t write = 0;
        // Compacts in place, which works because write never passes the read position. Entries A,
        // null, C become A, C with slots 0 and 1, and the runs are rebuilt in that order.
        for (Component* component : entries) {
            if (component != nullptr) {
                component->listSlot = static_cast<std::uint32_t>(write);
                entries[write++] = component;
                Extend(component);
            }
        }
        entries.resize(write);
        holes = false;
    }
    due.runLimit = due.runs.size();
    // The run limit alone is not enough: an addition during the walk may lengthen the last run,
    // but its slot is then at or above this limit.
    due.slotLimit = static_cast<std::uint32_t>(entries.size());
    due.changesAtWalk = due.changes;
}

void ComponentList::Clear() {
    for (Component* component : entries) {
        if (component != nullptr) {
            component->listSlot = Component::NoListSlot;
        }
    }
    entries.clear();
    due.runs.clear();
    due.runLimit = 0;
    due.slotLimit = 0;
    ++due.changes;
    holes = false;
}

// ---------------------------------------------------------------------------------------------
// ComponentStore

ComponentStore::ComponentStore(const ComponentType& type)
    : described(type), stride(RoundUp(type.size, type.alignment)), dueList(stride) {}

ComponentStore::~ComponentStore() {
    // Covers the pooled chunks only; a large component's block is not recorded here and is deleted
    // by Release.
    for (void* chunk : chunks) {
        VELA_UNPOISON(chunk, ChunkBytes);
        ::operator delete (chunk, std::align_val_t{ChunkBytes});
    }
}

// Called when the old tail is shorter than one stride, so less than a slot is given up in the
// previous chunk.
void ComponentStore::AddChunk() {
    void* chunk = ::operator new (ChunkBytes, std::align_val_t{ChunkBytes});
    chunks.push_back(chunk);
    static_cast<ChunkHeader*>(chunk)->store = this;
    char* begin = static_cast<char*>(chunk);
    unused = begin + HeaderBytes;
    unusedEnd = begin + ChunkBytes;
    VELA_POISON(unused, static_cast<std::size_t>(unusedEnd - unused));
}

void* ComponentStore::Allocate() {
    if (described.size > LargestPooled) {
        // A block of its own, laid out like a chunk so that the component finds its store the same way.
        void* block = ::operator new (HeaderBytes + described.size, std::align_val_t{ChunkBytes});
        static_cast<ChunkHeader*>(block)->store = this;
        return static_cast<char*>(block) + HeaderBytes;
    }
    if (freeSlots != nullptr) {
        void* slot = freeSlots;
        // The link to the next free slot lies inside the poisoned slot, so the poison must be
        // lifted before it is read.
        VELA_UNPOISON(slot, stride);
        freeSlots = *static_cast<void**>(slot);
        return slot;
    }
    if (unused == nullptr || static_cast<std::size_t>(unusedEnd - unused) < stride) {
        AddChunk();
    }
    void* slot = unused;
    unused += stride;
    VELA_UNPOISON(slot, stride);
    return slot;
}

void ComponentStore::Free(void* memory) {
    *static_cast<void**>(memory) = freeSlots;
    freeSlots = memory;
    // Poisoned last, since the link has to be written into the slot first.
    VELA_POISON(memory, stride);
}

ComponentStore& ComponentStore::OwnerOf(const void* memory) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    // Clearing the low 16 bits gives the chunk start: 0x12340 becomes 0x10000, where the header
    // lies.
    return *reinterpret_cast<const ChunkHeader*>(address & ~(std::uintptr_t{ChunkBytes} - 1))->store;
}

void ComponentStore::Release(void* memory, std::size_t size) {
    // Must pick the same branch as Allocate did, so `size` has to be the size of the class the
    // memory was allocated for.
    if (size > LargestPooled) {
        ::operator delete (static_cast<char*>(memory) - HeaderBytes, std::align_val_t{ChunkBytes});
        return;
    }
    OwnerOf(memory).Free(memory);
}

}  // namespace Tessel::Engine::Detail
