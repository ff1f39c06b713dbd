// Compiled edges and locations run for every transition a search explores:
// evaluating discrete guards, applying clock guards and invariants and
// running updates of a compiled model allocates nothing.

#include <gtest/gtest.h>

#include "model/Edge.h"
#include "model/GlobalState.h"
#include "tests/compiler/CompiledSystem.h"
#include "tests/compiler/SenderReceiver.h"
#include "tests/support/CountingAllocation.h"
#include "zones/Dbm.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

TEST(NoAllocation, CompiledEdgesRunWithoutAllocating) {
    constexpr int kRuns = 10000;
    CompiledSystem compiled(kSenderReceiver);
    // The start of every run: x in [1, 3], where every edge is enabled.
    GlobalState& start = *compiled.state;
    start.delay();
    const zones::constraint_t window[] = {{1, 0, zones::nonStrictBound(3)}, {0, 1, zones::nonStrictBound(-1)}};
    ASSERT_TRUE(start.constrain(window, 2));
    GlobalState* state = start.copy();

    // Every edge of both processes in turn, then the invariants; each run
    // ends with n = 1 and Receiver.got = 2.
    auto run = [&] {
        state->assign(start);
        int enabled = 0;
        for (const base::Handle<Process>& process : compiled.system->processes()) {
            for (const base::Handle<Edge>& edge : process->getEdges()) {
                enabled += edge->evaluateGuard(state) && edge->applyClockGuard(state) ? 1 : 0;
                edge->applyUpdate(state);
            }
        }
        return enabled + (state->applyInvariants() ? 1 : 0);
    };
    ASSERT_EQ(run(), 6);
    const long before = testing_support::allocationCount();
    int total = 0;
    for (int k = 0; k < kRuns; ++k) total += run();
    EXPECT_EQ(testing_support::allocationCount(), before);
    EXPECT_EQ(total, 6 * kRuns);
    EXPECT_EQ(state->integers()[0], 1);
    EXPECT_EQ(state->integers()[1], 2);
    state->release();
}

}  // namespace
}  // namespace compiler_test
