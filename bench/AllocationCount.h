#pragma once

// Heap allocations made by the whole benchmark program so far, counted by
// the allocation functions that bench/CountingAllocation.h replaces.
namespace bench {

long allocationCount();

}  // namespace bench
