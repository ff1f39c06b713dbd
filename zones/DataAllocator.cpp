#include "zones/DataAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zones {

// A pool: the link to the next older pool, then kPoolWords data words.
struct DataAllocator::Pool {
    Pool* older;
};

// A block too large for a pool: two links, then the data.
struct DataAllocator::OwnBlock {
    OwnBlock* previous;
    OwnBlock* next;
};

namespace {

// Headers are padded to 8 bytes so that the data after them stays aligned
// for the free-list links written into free blocks.
constexpr std::size_t padded(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

static_assert(sizeof(int32_t*) <= 2 * sizeof(int32_t), "a free block of two words holds a link");
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 8, "system blocks are 8-byte aligned");

// The link in the first bytes of a free block.
int32_t* linkOf(const int32_t* block) {
    int32_t* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void setLink(int32_t* block, int32_t* next) { std::memcpy(block, &next, sizeof next); }

}  // namespace

namespace {

std::size_t firstPoolSize(std::size_t roundedFirstPoolWords) {
    return std::clamp<std::size_t>(roundedFirstPoolWords, 2, DataAllocator::kPoolWords);
}

}  // namespace

// An allocator that starts small starts without free lists too: they come
// with the first blocks given back.
DataAllocator::DataAllocator(uint32_t firstPoolWords)
    : freeLists_(firstPoolSize(roundedWords(firstPoolWords)) < kPoolWords ? 0 : kInitialFreeLists, nullptr),
      nextPoolWords_(firstPoolSize(roundedWords(firstPoolWords))) {}

DataAllocator::~DataAllocator() {
    while (pools_ != nullptr) {
        Pool* older = pools_->older;
        ::operator delete(pools_);
        pools_ = older;
    }
    while (ownBlocks_ != nullptr) {
        OwnBlock* next = ownBlocks_->next;
        ::operator delete(ownBlocks_);
        ownBlocks_ = next;
    }
}

int32_t* DataAllocator::allocate(uint32_t words) {
    if (words == 0) return nullptr;
    const std::size_t size = roundedWords(words);
    if (size > kPoolWords) return allocateOwnBlock(size);
    if (size < freeLists_.size()) {
        int32_t* block = freeLists_[size];
        if (block != nullptr) {
            freeLists_[size] = linkOf(block);
            return block;
        }
    }
    if (static_cast<std::size_t>(end_ - next_) >= size) {
        int32_t* block = next_;
        next_ += size;
        return block;
    }
    return allocateFromNewPool(size);
}

void DataAllocator::deallocate(int32_t* block, uint32_t words) {
    if (words == 0) return;
    const std::size_t size = roundedWords(words);
    if (size > kPoolWords) {
        deallocateOwnBlock(block);
    } else if (block + size == next_) {
        next_ = block;
    } else {
        pushFree(block, size);
    }
}

void DataAllocator::pushFree(int32_t* block, std::size_t words) {
    if (words >= freeLists_.size()) freeLists_.resize(words + 8, nullptr);
    setLink(block, freeLists_[words]);
    freeLists_[words] = block;
}

int32_t* DataAllocator::allocateFromNewPool(std::size_t words) {
    // The rest of the newest pool, an even number of words, stays usable
    // as a free block.
    const std::size_t rest = static_cast<std::size_t>(end_ - next_);
    if (rest > 0) pushFree(next_, rest);
    next_ = end_ = nullptr;

    // A request larger than the next pool gets a pool of its own size; the
    // doubling goes on from the next pool's size all the same.
    const std::size_t poolWords = std::max(nextPoolWords_, words);
    void* memory = ::operator new(padded(sizeof(Pool)) + poolWords * sizeof(int32_t));
    nextPoolWords_ = std::min<std::size_t>(2 * nextPoolWords_, kPoolWords);
    Pool* pool = new (memory) Pool{pools_};
    pools_ = pool;
    int32_t* data = reinterpret_cast<int32_t*>(static_cast<char*>(memory) + padded(sizeof(Pool)));
    end_ = data + poolWords;
    next_ = data + words;
    return data;
}

int32_t* DataAllocator::allocateOwnBlock(std::size_t words) {
    void* memory = ::operator new(padded(sizeof(OwnBlock)) + words * sizeof(int32_t));
    OwnBlock* own = new (memory) OwnBlock{nullptr, ownBlocks_};
    if (ownBlocks_ != nullptr) ownBlocks_->previous = own;
    ownBlocks_ = own;
    return reinterpret_cast<int32_t*>(static_cast<char*>(memory) + padded(sizeof(OwnBlock)));
}

void DataAllocator::deallocateOwnBlock(int32_t* block) {
    auto* own = reinterpret_cast<OwnBlock*>(reinterpret_cast<char*>(block) - padded(sizeof(OwnBlock)));
    if (own->previous != nullptr) {
        own->previous->next = own->next;
    } else {
        ownBlocks_ = own->next;
    }
    if (own->next != nullptr) own->next->previous = own->previous;
    ::operator delete(own);
}

std::size_t DataAllocator::freeBlocks(uint32_t words) const {
    const std::size_t size = roundedWords(words);
    std::size_t count = 0;
    if (size < freeLists_.size())
        for (const int32_t* block = freeLists_[size]; block != nullptr; block = linkOf(block)) ++count;
    return count;
}

std::size_t DataAllocator::poolCount() const {
    std::size_t count = 0;
    for (const Pool* pool = pools_; pool != nullptr; pool = pool->older) ++count;
    return count;
}

int32_t* dataAllocate(uint32_t words, void* object) {
    return static_cast<DataAllocator*>(object)->allocate(words);
}

void dataDeallocate(int32_t* block, uint32_t words, void* object) {
    static_cast<DataAllocator*>(object)->deallocate(block, words);
}

}  // namespace zones
