#pragma once

#include <cstddef>

namespace testing_support {

// How many times the global allocation functions have been called in this
// binary so far (see CountingAllocation.cpp).
long allocationCount();

// The bytes of the blocks the global allocation functions have handed out
// and not yet taken back, as the heap measures them (its usable size, at
// least what was asked for). Comparing two readings shows what a piece of
// code keeps; allocations made before the binary's own code ran are left
// out, so the figure means something only as a difference.
long long bytesInUse();

// While it lives, the allocation functions refuse some allocations as on a
// machine out of memory: operator new throws std::bad_alloc, its nothrow
// forms answer null. Limits do not nest.
class AllocationLimit {
public:
    // Refuses an allocation that would bring bytesInUse above `bytes`.
    // Memory given back makes room again, so code that releases what a
    // failed piece of work held can go on under the same limit.
    static AllocationLimit onBytesInUse(long long bytes) { return AllocationLimit(bytes, -1, false); }
    // Lets the next `allocations` allocations through and refuses every one
    // after them: trying each count in turn makes every allocation of a
    // piece of work the first to fail once.
    static AllocationLimit afterAllocations(long allocations) { return AllocationLimit(-1, allocations, false); }
    // Lets the next `allocations` allocations through, refuses the one after
    // them and lets all later ones through again: a large block that cannot
    // be had while small ones still can, so that what the code does after
    // the failure (building a message, say) shows.
    static AllocationLimit onlyAfterAllocations(long allocations) { return AllocationLimit(-1, allocations, true); }

    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // How many allocations the limit refused so far.
    long refusals() const;

private:
    AllocationLimit(long long bytes, long allocations, bool once);
};

}  // namespace testing_support
