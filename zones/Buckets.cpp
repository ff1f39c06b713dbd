#include "zones/Buckets.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace zones {

namespace {

// Blocks from this size on are mapped; the few smaller ones cost less from
// the heap than a mapping would.
constexpr std::size_t kMappedFrom = 64 * 1024;

// In front of every block: its size with the header, and how it was made.
// Sixteen bytes keep the block as aligned as the heap's own blocks.
struct alignas(16) Header {
    std::size_t bytes;
    bool mapped;
};

}  // namespace

void* allocateZeroedBlock(std::size_t bytes) {
    const std::size_t total = bytes + sizeof(Header);
    if (total < bytes) throw std::bad_alloc();
    void* base = nullptr;
    bool mapped = false;
    if (total >= kMappedFrom) {
        // Anonymous pages read as zero and take memory when first written.
        base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mapped = base != MAP_FAILED;
    }
    if (!mapped) {
        // Also where no mapping can be had: under a limit of address space,
        // the heap may still hold memory that an earlier search gave back.
        base = std::calloc(1, total);
        if (base == nullptr) throw std::bad_alloc();
    }
    auto* header = new (base) Header{total, mapped};
    return header + 1;
}

void freeZeroedBlock(void* block) {
    if (block == nullptr) return;
    Header* header = static_cast<Header*>(block) - 1;
    if (header->mapped)
        munmap(header, header->bytes);
    else
        std::free(header);
}

}  // namespace zones
