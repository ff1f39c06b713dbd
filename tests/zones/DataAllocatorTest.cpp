// The pooled word allocator: reuse order, the cutting point, free-list
// growth, the rest of a full pool, alignment and blocks too large for a
// pool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "MatrixFixture.h"
#include "zones/DataAllocator.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

constexpr uint32_t kPool = DataAllocator::kPoolWords;

bool aligned8(const int32_t* block) { return reinterpret_cast<std::uintptr_t>(block) % 8 == 0; }

struct Block {
    int32_t* words;
    uint32_t size;
};

// Fills block b with the value b, then checks that no block was overwritten
// by another: the blocks do not overlap. Every block must be 8-byte aligned.
void fillAndCheck(const std::vector<Block>& all) {
    for (std::size_t b = 0; b < all.size(); ++b) {
        EXPECT_TRUE(aligned8(all[b].words));
        std::fill(all[b].words, all[b].words + all[b].size, static_cast<int32_t>(b));
    }
    for (std::size_t b = 0; b < all.size(); ++b)
        ASSERT_TRUE(std::all_of(all[b].words, all[b].words + all[b].size,
                                [b](int32_t w) { return w == static_cast<int32_t>(b); }))
            << "block " << b << " was overwritten";
}

TEST(DataAllocator, ZeroWordsIsNoBlockAndTheFirstPoolComesWithTheFirstBlock) {
    DataAllocator allocator;
    EXPECT_EQ(allocator.poolCount(), 0u);
    EXPECT_EQ(allocator.freeListCount(), DataAllocator::kInitialFreeLists);
    EXPECT_EQ(allocator.allocate(0), nullptr);
    EXPECT_EQ(allocator.poolCount(), 0u);

    int32_t* a = allocator.allocate(3);
    int32_t* b = allocator.allocate(3);
    EXPECT_EQ(allocator.poolCount(), 1u);
    allocator.deallocate(a, 0);
    EXPECT_EQ(allocator.freeBlocks(0), 0u);
    EXPECT_EQ(allocator.allocate(3), b + 4);  // 3 words take 4
}

TEST(DataAllocator, BlockGivenBackAtOnceIsCutAgainWithoutTouchingFreeLists) {
    DataAllocator allocator;
    allocator.allocate(7);
    int32_t* trial = allocator.allocate(9);
    allocator.deallocate(trial, 9);
    EXPECT_EQ(allocator.freeBlocks(9), 0u);
    EXPECT_EQ(allocator.allocate(9), trial);
    EXPECT_EQ(allocator.freeListCount(), DataAllocator::kInitialFreeLists);
}

TEST(DataAllocator, BlocksOfOneSizeAreReusedLastInFirstOut) {
    DataAllocator allocator;
    int32_t* blocks[3];
    for (int32_t*& block : blocks) block = allocator.allocate(5);
    allocator.allocate(2);  // none of the three is the last one cut
    for (int32_t* block : blocks) allocator.deallocate(block, 5);
    EXPECT_EQ(allocator.freeBlocks(5), 3u);
    // 5 and 6 words share a list: sizes are rounded up to even.
    EXPECT_EQ(allocator.allocate(6), blocks[2]);
    EXPECT_EQ(allocator.allocate(5), blocks[1]);
    EXPECT_EQ(allocator.allocate(5), blocks[0]);
    EXPECT_EQ(allocator.freeBlocks(5), 0u);
}

TEST(DataAllocator, GivingBackALargeBlockGrowsTheFreeListArray) {
    DataAllocator allocator;
    int32_t* large = allocator.allocate(200);
    allocator.allocate(1);
    allocator.deallocate(large, 200);
    EXPECT_EQ(allocator.freeListCount(), 208u);
    EXPECT_EQ(allocator.freeBlocks(200), 1u);
    EXPECT_EQ(allocator.allocate(199), large);
}

TEST(DataAllocator, RestOfAFullPoolBecomesAFreeBlock) {
    DataAllocator allocator;
    int32_t* first = allocator.allocate(kPool - 11);  // takes kPool - 10
    int32_t* rest = first + (kPool - 10);
    int32_t* next = allocator.allocate(20);
    EXPECT_EQ(allocator.poolCount(), 2u);
    EXPECT_NE(next, rest);
    EXPECT_EQ(allocator.freeBlocks(10), 1u);
    EXPECT_EQ(allocator.allocate(10), rest);
    EXPECT_EQ(allocator.allocate(kPool - 20), next + 20);  // fills the second pool exactly
    EXPECT_EQ(allocator.poolCount(), 2u);
}

TEST(DataAllocator, RandomSizesFillAPoolAlignedAndReuseWithoutOverlap) {
    DataAllocator allocator;
    std::mt19937 rng(5);
    std::vector<Block> blocks;

    // Sizes 1 to 64 with many single words, until the first pool is full.
    uint32_t used = 0;
    std::vector<uint32_t> sizes;
    for (;;) {
        const uint32_t size = rng() % 3 == 0 ? 1 : 1 + rng() % 64;
        if (used + ((size + 1) & ~1u) > kPool) break;
        used += (size + 1) & ~1u;
        sizes.push_back(size);
    }
    for (uint32_t size : sizes) blocks.push_back({allocator.allocate(size), size});
    EXPECT_EQ(allocator.poolCount(), 1u);
    fillAndCheck(blocks);

    // Give every block back in random order, then take them all again.
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (const Block& block : blocks) allocator.deallocate(block.words, block.size);
    std::shuffle(sizes.begin(), sizes.end(), rng);
    blocks.clear();
    for (uint32_t size : sizes) blocks.push_back({allocator.allocate(size), size});
    fillAndCheck(blocks);
}

TEST(DataAllocator, RequestAboveAPoolGetsABlockOfItsOwn) {
    DataAllocator allocator;
    int32_t* huge = allocator.allocate(kPool + 1);
    huge[0] = 1;
    huge[kPool] = 2;
    EXPECT_EQ(allocator.poolCount(), 0u);
    allocator.deallocate(huge, kPool + 1);
    EXPECT_EQ(allocator.freeListCount(), DataAllocator::kInitialFreeLists);

    int32_t* again = allocator.allocate(kPool + 1);
    again[kPool] = 3;
    int32_t* kept = allocator.allocate(kPool + 2);  // left for the destructor
    kept[kPool + 1] = 4;
    int32_t* small = allocator.allocate(4);
    small[3] = 5;
    allocator.deallocate(again, kPool + 1);
    EXPECT_EQ(allocator.poolCount(), 1u);
}

// Pools double from a small first one; a request larger than the next pool
// gets a pool of its own size and the doubling goes on; the rest of each
// pool left behind stays usable as a free block.
TEST(DataAllocator, PoolsDoubleFromASmallFirstPool) {
    DataAllocator allocator(64);
    EXPECT_EQ(allocator.nextPoolWords(), 64u);
    EXPECT_EQ(allocator.freeListCount(), 0u) << "free lists come with the first block given back";
    int32_t* first = allocator.allocate(60);
    EXPECT_EQ(allocator.nextPoolWords(), 128u);
    int32_t* second = allocator.allocate(10);  // the first pool has 4 words left
    EXPECT_EQ(allocator.poolCount(), 2u);
    EXPECT_EQ(allocator.freeBlocks(4), 1u);
    int32_t* large = allocator.allocate(1000);  // more than the next pool's 256
    EXPECT_EQ(allocator.poolCount(), 3u);
    EXPECT_EQ(allocator.nextPoolWords(), 512u);
    int32_t* secondRest = allocator.allocate(118);
    EXPECT_EQ(secondRest, second + 10);
    int32_t* firstRest = allocator.allocate(4);
    EXPECT_EQ(firstRest, first + 60);
    int32_t* fourth = allocator.allocate(2);  // the large request's pool is full
    EXPECT_EQ(allocator.poolCount(), 4u);
    EXPECT_EQ(allocator.nextPoolWords(), 1024u);
    fillAndCheck({{first, 60}, {second, 10}, {large, 1000}, {secondRest, 118}, {firstRest, 4}, {fourth, 2}});
}

TEST(DataAllocator, FirstPoolSizesAreKeptEvenAndWithinOnePool) {
    struct Case {
        uint32_t asked;
        uint32_t firstPool;
    };
    const Case cases[] = {{0, 2}, {63, 64}, {kPool + 8, kPool}};
    for (const Case& c : cases) EXPECT_EQ(DataAllocator(c.asked).nextPoolWords(), c.firstPool) << c.asked;
    EXPECT_EQ(DataAllocator().nextPoolWords(), kPool);

    DataAllocator allocator(kPool / 2);
    allocator.allocate(2);
    EXPECT_EQ(allocator.nextPoolWords(), kPool);
    allocator.allocate(kPool);
    EXPECT_EQ(allocator.poolCount(), 2u);
    EXPECT_EQ(allocator.nextPoolWords(), kPool) << "pools stop doubling at the largest size";
}

TEST(DataAllocator, EncodingsGoThroughTheAllocatorRecord) {
    DataAllocator allocator;
    const test::Matrix zone = test::Matrix::closedFrom(4, {{1, 0, nonStrictBound(3)}});
    int32_t* block = dbmWriteMinGraph(zone.data(), 4, true, true, dataAllocatorOf(allocator), 3);
    const uint32_t words = 3 + mingraphSize(block + 3);
    dataDeallocate(block, words, &allocator);
    EXPECT_EQ(dataAllocate(words, &allocator), block);
}

}  // namespace
}  // namespace zones
