// Replaces the global allocation functions by counting ones. A test binary
// that links this file sees every allocation it makes, so it can show that a
// piece of code allocates nothing, measure what it keeps, or make it run out
// of memory at a chosen point; it is linked only into binaries of their own,
// because every allocation of the binary goes through it.

#include "tests/support/CountingAllocation.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

long allocations = 0;
long long inUse = 0;
// The limits; none while negative.
long long byteLimit = -1;
long allocationsLeft = -1;
// Whether the refusal once allocationsLeft runs out is the only one.
bool refuseOnce = false;
long refused = 0;

// Whether an allocation of `size` bytes passes the limit; the heap rounds
// up a little, which the byte limit leaves aside.
bool refusedByLimit(std::size_t size) {
    const bool overBytes = byteLimit >= 0 && inUse + static_cast<long long>(size) > byteLimit;
    const bool overCount = allocationsLeft == 0;
    if (allocationsLeft > 0) --allocationsLeft;
    if (overCount && refuseOnce) allocationsLeft = -1;
    if (!overBytes && !overCount) return false;
    ++refused;
    return true;
}

void* counted(void* memory) {
    if (memory != nullptr) inUse += static_cast<long long>(malloc_usable_size(memory));
    return memory;
}

void* countedAllocation(std::size_t size) {
    ++allocations;
    if (refusedByLimit(size)) return nullptr;
    return counted(std::malloc(size == 0 ? 1 : size));
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    if (refusedByLimit(size)) return nullptr;
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    return counted(std::aligned_alloc(align, rounded == 0 ? align : rounded));
}

void countedFree(void* memory) {
    if (memory == nullptr) return;
    inUse -= static_cast<long long>(malloc_usable_size(memory));
    std::free(memory);
}

}  // namespace

// The replacements pair malloc with free themselves; the compiler's check of
// new against free does not see through that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = countedAlignedAllocation(size, alignment)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void operator delete(void* memory) noexcept { countedFree(memory); }
void operator delete[](void* memory) noexcept { countedFree(memory); }
void operator delete(void* memory, std::size_t) noexcept { countedFree(memory); }
void operator delete[](void* memory, std::size_t) noexcept { countedFree(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { countedFree(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { countedFree(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { countedFree(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { countedFree(memory); }

#pragma GCC diagnostic pop

long testing_support::allocationCount() { return allocations; }

long long testing_support::bytesInUse() { return inUse; }

testing_support::AllocationLimit::AllocationLimit(long long bytes, long allocations, bool once) {
    byteLimit = bytes;
    allocationsLeft = allocations;
    refuseOnce = once;
    refused = 0;
}

testing_support::AllocationLimit::~AllocationLimit() {
    byteLimit = -1;
    allocationsLeft = -1;
}

long testing_support::AllocationLimit::refusals() const { return refused; }
