#pragma once

// The memory under stored states: blocks of 32-bit words cut from pools of
// up to 16 MB, with free lists by size for the blocks given back.
//
// - Pools start at the size given to the constructor and double up to
//   kPoolWords words: an allocator that mostly holds little (one per
//   sweep-line layer) starts with a page, one meant for a whole search
//   with the largest pool.
// - Sizes are rounded up to an even number of words inside the allocator:
//   every block is 8-byte aligned and can hold the link of a free list.
//   Callers pass the sizes they asked for, also when giving blocks back.
// - Blocks of one size are reused last in, first out; giving back the block
//   cut last moves the cutting point back instead, so a trial block taken
//   and dropped at once leaves no trace.
// - A request above kPoolWords gets a block of its own from the system,
//   freed as soon as it is given back.
// - The first pool is taken by the first allocation. Pool memory returns to
//   the system only when the allocator is destroyed.
// Sizes and addresses given back are trusted, not checked. One owner, one
// thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zones/MinGraph.h"

namespace zones {

class DataAllocator {
public:
    // Data words of one pool.
    static constexpr uint32_t kPoolWords = 0x400000;
    // Data words of the first pool of an allocator that starts small.
    static constexpr uint32_t kSmallFirstPoolWords = 1024;
    // Entries of the free-list array at construction, when the first pool
    // is the largest; an allocator that starts smaller starts with none.
    static constexpr uint32_t kInitialFreeLists = 145;

    // Pools start with `firstPoolWords` words, rounded up to even and kept
    // within 2..kPoolWords.
    explicit DataAllocator(uint32_t firstPoolWords = kPoolWords);
    ~DataAllocator();
    DataAllocator(const DataAllocator&) = delete;
    DataAllocator& operator=(const DataAllocator&) = delete;

    // A block of `words` words, 8-byte aligned; null for 0 words. Throws
    // std::bad_alloc when memory is exhausted.
    int32_t* allocate(uint32_t words);

    // Gives back a block of `words` words from allocate; nothing for 0
    // words.
    void deallocate(int32_t* block, uint32_t words);

    // For statistics and tests: entries of the free-list array, blocks on
    // the free list of blocks of `words` words, pools taken, and the data
    // words the next pool will have (at least).
    std::size_t freeListCount() const { return freeLists_.size(); }
    std::size_t freeBlocks(uint32_t words) const;
    std::size_t poolCount() const;
    std::size_t nextPoolWords() const { return nextPoolWords_; }

private:
    struct Pool;
    struct OwnBlock;

    static std::size_t roundedWords(uint32_t words) { return (std::size_t{words} + 1) & ~std::size_t{1}; }

    void pushFree(int32_t* block, std::size_t words);
    int32_t* allocateFromNewPool(std::size_t words);
    int32_t* allocateOwnBlock(std::size_t words);
    void deallocateOwnBlock(int32_t* block);

    // Head of the free list of blocks of n words at index n; each free
    // block holds the address of the next in its first bytes.
    std::vector<int32_t*> freeLists_;
    Pool* pools_ = nullptr;  // newest first
    int32_t* next_ = nullptr;  // the cutting point in the newest pool
    int32_t* end_ = nullptr;   // the end of the newest pool
    OwnBlock* ownBlocks_ = nullptr;
    std::size_t nextPoolWords_;
};

// The allocator_t callbacks over the DataAllocator given as `object`.
int32_t* dataAllocate(uint32_t words, void* object);
void dataDeallocate(int32_t* block, uint32_t words, void* object);

// The allocator_t record that encodes into `allocator`.
inline allocator_t dataAllocatorOf(DataAllocator& allocator) {
    return {&allocator, &dataAllocate, &dataDeallocate};
}

}  // namespace zones
