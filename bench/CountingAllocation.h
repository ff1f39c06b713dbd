#pragma once

// Replaces the global allocation functions of the benchmark program with
// counting ones. A program may replace them only once, so exactly one file
// of it includes this header; every other file reads the count through
// bench/AllocationCount.h.

#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCount.h"

namespace bench {
namespace {

std::atomic<long> allocations{0};

}  // namespace

long allocationCount() { return allocations.load(std::memory_order_relaxed); }

}  // namespace bench

// The replaced functions take their memory from malloc and give it back
// with free, which the compiler cannot see pairs with them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// The forms that answer null instead of throwing (the standard library's
// temporary buffers take them) are replaced too: they are allocations, and
// what they give must be freed by the same hand as the others.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
