#include "net/SmallBlockCache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELA_SMALL_BLOCKS_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELA_SMALL_BLOCKS_PASS_THROUGH 1
#endif
#endif

namespace Tessel::Vela::LocalCloud::SmallBlockCache {

#ifdef VELA_SMALL_BLOCKS_PASS_THROUGH

void* Allocate(std::size_t size) { return std::malloc(size); }
void* AllocateZeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* Reallocate(void* block, std::size_t size) { return std::realloc(block, size); }
void Free(void* block) { std::free(block); }
bool KeepsBlocks() { return false; }
std::size_t KeptByThisThread() { return 0; }

#else

namespace {

// Every block starts with a header naming its class, so that Free and Reallocate know its room;
// the header keeps the caller's part aligned as malloc's is.
struct alignas(alignof(std::max_align_t)) Header {
    std::uint32_t Class;
};
constexpr std::uint32_t Large = 0xffffffff;  // not of a class: goes back to the allocator
constexpr std::array<std::size_t, 6> ClassBytes = {32, 64, 128, 256, 512, 1024};

std::uint32_t ClassOf(std::size_t size) {
    for (std::uint32_t i = 0; i < ClassBytes.size(); ++i)
        if (size <= ClassBytes[i]) return i;
    return Large;
}

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

// A thread's kept blocks, singly linked through their first bytes past the header. Plain data, so
// that it stays usable while the thread's other objects are destroyed; the reaper hands the blocks
// back when the thread ends, after which blocks freed on it go straight to the allocator.
struct Lists {
    std::array<void*, ClassBytes.size()> Head;
    std::array<std::size_t, ClassBytes.size()> Count;
    bool Closed;
};

thread_local Lists lists{};

struct Reaper {
    bool Armed = false;
    ~Reaper() {
        lists.Closed = true;
        for (std::size_t i = 0; i < ClassBytes.size(); ++i) {
            for (void* head = lists.Head[i]; head != nullptr;) {
                void* next = *static_cast<void**>(head);
                std::free(HeaderOf(head));
                head = next;
            }
            lists.Head[i] = nullptr;
            lists.Count[i] = 0;
        }
    }
};

thread_local Reaper reaper;

void* Fresh(std::uint32_t kind, std::size_t size) {
    const std::size_t room = kind == Large ? size : ClassBytes[kind];
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + room));
    if (header == nullptr) return nullptr;
    header->Class = kind;
    return header + 1;
}

}  // namespace

void* Allocate(std::size_t size) {
    const std::uint32_t kind = ClassOf(size);
    if (kind != Large && lists.Head[kind] != nullptr) {
        void* block = lists.Head[kind];
        lists.Head[kind] = *static_cast<void**>(block);
        --lists.Count[kind];
        return block;
    }
    return Fresh(kind, size);
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
    if (size != 0 && count > (SIZE_MAX - sizeof(Header)) / size) return nullptr;
    void* block = Allocate(count * size);
    if (block != nullptr) std::memset(block, 0, count * size);
    return block;
}

void Free(void* block) {
    if (block == nullptr) return;
    Header* header = HeaderOf(block);
    const std::uint32_t kind = header->Class;
    if (kind == Large || lists.Closed || lists.Count[kind] >= KeptPerClass) return std::free(header);
    reaper.Armed = true;  // made on the thread's first kept block, so that its end hands them back
    *static_cast<void**>(block) = lists.Head[kind];
    lists.Head[kind] = block;
    ++lists.Count[kind];
}

void* Reallocate(void* block, std::size_t size) {
    if (block == nullptr) return Allocate(size);
    Header* header = HeaderOf(block);
    if (header->Class != Large) {
        if (size <= ClassBytes[header->Class]) return block;  // still fits its room
    } else if (ClassOf(size) == Large) {
        auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
        return moved == nullptr ? nullptr : moved + 1;
    }
    // A class block outgrew its room (all of it is copied), or a large block shrinks into a
    // class (it held more than the new size: that much is copied).
    void* grown = Allocate(size);
    if (grown == nullptr) return nullptr;
    const std::size_t kept = header->Class == Large ? size : ClassBytes[header->Class];
    std::memcpy(grown, block, kept);
    Free(block);
    return grown;
}

bool KeepsBlocks() { return true; }

std::size_t KeptByThisThread() {
    std::size_t total = 0;
    for (std::size_t count : lists.Count) total += count;
    return total;
}

#endif

}  // namespace Tessel::Vela::LocalCloud::SmallBlockCache
