// The loop threads' kept small blocks: every block holds what was written into it through
// growing and shrinking, zeroed blocks are zero even when reused, and a thread keeps a bounded
// number of blocks.
#include "net/SmallBlockCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

namespace Blocks = SmallBlockCache;

void Fill(void* block, std::size_t size, std::uint8_t seed) {
    auto* bytes = static_cast<std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}

bool Holds(const void* block, std::size_t size, std::uint8_t seed) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
    return true;
}

TEST(SmallBlockCacheTest, ABlockKeepsItsBytesAsItGrowsAndShrinksAcrossEverySize) {
    // Sizes at, below and above each class edge, and beyond the classes.
    const std::vector<std::size_t> sizes = {1,   31,  32,  33,  64,   65,   200,  256,  257,
                                            511, 512, 513, 900, 1024, 1025, 3000, 70000};
    for (std::size_t from : sizes)
        for (std::size_t to : sizes) {
            void* block = Blocks::Allocate(from);
            ASSERT_NE(block, nullptr);
            Fill(block, from, static_cast<std::uint8_t>(from));
            void* moved = Blocks::Reallocate(block, to);
            ASSERT_NE(moved, nullptr);
            EXPECT_TRUE(Holds(moved, std::min(from, to), static_cast<std::uint8_t>(from))) << from << " -> " << to;
            Fill(moved, to, 3);  // all of the new size is the caller's
            EXPECT_TRUE(Holds(moved, to, 3)) << from << " -> " << to;
            Blocks::Free(moved);
        }
    Blocks::Free(nullptr);
    void* fromNothing = Blocks::Reallocate(nullptr, 40);
    ASSERT_NE(fromNothing, nullptr);
    Fill(fromNothing, 40, 9);
    EXPECT_TRUE(Holds(fromNothing, 40, 9));
    Blocks::Free(fromNothing);
}

TEST(SmallBlockCacheTest, ZeroedBlocksAreZeroThoughTheyReuseWrittenOnes) {
    for (std::size_t size : {8, 48, 100, 256, 700, 1024, 5000}) {
        std::vector<void*> dirty;
        for (int i = 0; i < 4; ++i) {
            dirty.push_back(Blocks::Allocate(size));
            std::memset(dirty.back(), 0xab, size);
        }
        for (void* block : dirty) Blocks::Free(block);
        for (int i = 0; i < 4; ++i) {
            auto* zeroed = static_cast<unsigned char*>(Blocks::AllocateZeroed(size / 4, 4));
            ASSERT_NE(zeroed, nullptr);
            std::size_t nonZero = 0;
            for (std::size_t b = 0; b < size / 4 * 4; ++b) nonZero += zeroed[b] != 0;
            EXPECT_EQ(nonZero, 0u) << size;
            dirty[static_cast<std::size_t>(i)] = zeroed;
        }
        for (void* block : dirty) Blocks::Free(block);
    }
    // A product that would overflow gets no block (sanitizer builds leave that to their calloc,
    // which reports it).
    if (Blocks::KeepsBlocks()) {
        EXPECT_EQ(Blocks::AllocateZeroed(SIZE_MAX / 2, 4), nullptr);
    }
}

TEST(SmallBlockCacheTest, AThreadKeepsAtMostItsBoundPerClassAndReusesWhatItKept) {
    if (!Blocks::KeepsBlocks()) GTEST_SKIP() << "sanitizer build: blocks go straight to the allocator";
    std::thread([] {
        const std::size_t count = Blocks::KeptPerClass + 40;
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < count; ++i) blocks.push_back(Blocks::Allocate(100));
        for (void* block : blocks) Blocks::Free(block);
        EXPECT_EQ(Blocks::KeptByThisThread(), Blocks::KeptPerClass);
        // The kept ones serve the next blocks of the class before any new one is made.
        void* again = Blocks::Allocate(120);
        EXPECT_EQ(Blocks::KeptByThisThread(), Blocks::KeptPerClass - 1);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), again), blocks.end());
        Blocks::Free(again);
        // Another class is not served from them.
        void* other = Blocks::Allocate(600);
        EXPECT_EQ(Blocks::KeptByThisThread(), Blocks::KeptPerClass);
        Blocks::Free(other);
        // A large block is never kept.
        Blocks::Free(Blocks::Allocate(4096));
        EXPECT_EQ(Blocks::KeptByThisThread(), Blocks::KeptPerClass + 1);
    }).join();
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
