// What keeping a search's steps costs in allocations: a search that records
// how it reached every state it stores (a trace option, or a deadlock check
// over the plain zones, which replays its finds from their steps) pushes a
// record per state, and should not allocate per state for it.
#include <gtest/gtest.h>

#include "search/trace/TraceStore.h"
#include "tests/support/CountingAllocation.h"

namespace {

TEST(TraceStoreAllocation, KeepsTheStepsOfManyStatesInFewAllocations) {
    constexpr int kStates = 100000;
    search::MemoryTraceStore store;
    const long before = testing_support::allocationCount();
    int parent = store.push(model::ConstEdgeArray(), -1);
    for (int state = 1; state < kStates; ++state) {
        parent = store.push(model::ConstEdgeArray(), parent);
        // Successors the passed list already held are taken back.
        if (state % 3 == 0) {
            store.popLast();
            --parent;
        }
    }
    EXPECT_LE(testing_support::allocationCount() - before, kStates / 500);
    // The records stay what they were: a walk from the last down to the
    // root passes every record kept.
    EXPECT_EQ(store.size(), kStates - (kStates - 1) / 3);
    search::TraceHandle steps = store.createTrace(store.size() - 1);
    int length = 0;
    for (steps->reset(); !steps->atEnd(); steps->next()) ++length;
    EXPECT_EQ(length, store.size() - 1);
}

}  // namespace
