#include "lang/parser/ParseMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace VORN::parser {

// In front of every block: its links in the ring and its size. As aligned as
// anything, so the block behind it is too. The links come first, so a
// block's header is reached from its links.
struct alignas(std::max_align_t) ParseMemory::Header {
    Links links;
    size_t bytes;
};

ParseMemory::ParseMemory() : ring_{&ring_, &ring_} {}

ParseMemory::~ParseMemory() {
    while (ring_.next != &ring_) release(reinterpret_cast<Header*>(ring_.next) + 1);
}

void* ParseMemory::allocate(size_t bytes) noexcept {
    void* memory = nullptr;
    if (bytes <= SIZE_MAX - sizeof(Header)) memory = ::operator new(sizeof(Header) + bytes, std::nothrow);
    if (memory == nullptr) {
        refused_ = true;
        return nullptr;
    }
    Header* header = new (memory) Header{Links{&ring_, ring_.next}, bytes};
    ring_.next->previous = &header->links;
    ring_.next = &header->links;
    return header + 1;
}

void* ParseMemory::reallocate(void* block, size_t bytes) noexcept {
    if (block == nullptr) return allocate(bytes);
    void* grown = allocate(bytes);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, std::min(bytes, (static_cast<Header*>(block) - 1)->bytes));
    release(block);
    return grown;
}

void ParseMemory::release(void* block) noexcept {
    if (block == nullptr) return;
    Header* header = static_cast<Header*>(block) - 1;
    header->links.previous->next = header->links.next;
    header->links.next->previous = header->links.previous;
    header->~Header();
    ::operator delete(static_cast<void*>(header));
}

}  // namespace VORN::parser
