// Keeps a thread's freed small blocks for its next allocations of the same size class, for a
// library that allocates and frees a few small blocks per request (nghttp2's streams, frames and
// header copies): a busy loop thread then takes its blocks from its own lists instead of the
// general allocator, whose per-thread cache holds only a few per size and falls back to the shared
// arena under bursts of requests. Each thread keeps at most a bounded number of blocks per class;
// any thread may free any block. Sanitizer builds pass every call through, so that a use after free
// stays visible to them.
#pragma once

#include <cstddef>

namespace Tessel::Vela::LocalCloud::SmallBlockCache {

void* Allocate(std::size_t size);
void* AllocateZeroed(std::size_t count, std::size_t size);
void* Reallocate(void* block, std::size_t size);
void Free(void* block);

// Blocks this thread keeps for reuse at most, per size class.
inline constexpr std::size_t KeptPerClass = 256;
// Whether blocks are kept at all (not in sanitizer builds), and how many the calling thread keeps
// now over all classes (for tests).
bool KeepsBlocks();
std::size_t KeptByThisThread();

}  // namespace Tessel::Vela::LocalCloud::SmallBlockCache
