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

// Updates that call functions: a global one taking a reference and a
// record, and a template's with a local and a ranged iteration, on every
// copy of a select.
TEST(NoAllocation, CompiledEdgesCallingFunctionsRunWithoutAllocating) {
    constexpr int kRuns = 10000;
    CompiledSystem compiled(
        "int[0,100] n; typedef struct { int a; int b; } R;\n"
        "R mk(int v) { R t = {v, v + 1}; return t; }\n"
        "void add(int[0,100] &p, R q) { p = (p + q.a + q.b) % 100; }\n"
        "process P(const int[0,1] +id) { int[0,50] k;\n"
        "  int f(const int &a) { int s = a; for (j : int[0,3]) { s += j; } return s % 50; }\n"
        "  state A; init A; trans A -> A { select i : int[0,2]; guard k < 50; assign k = f(i + id), add(n, mk(k)); }; }\n"
        "system P;");
    GlobalState* state = compiled.state->copy();
    // Every edge of both processes in turn: the same end state every run.
    auto run = [&] {
        state->assign(*compiled.state);
        int enabled = 0;
        for (const base::Handle<Process>& process : compiled.system->processes()) {
            for (const base::Handle<Edge>& edge : process->getEdges()) {
                enabled += edge->evaluateGuard(state) ? 1 : 0;
                edge->applyUpdate(state);
            }
        }
        return enabled * 1000 + state->integers()[0];
    };
    const int first = run();
    ASSERT_EQ(first / 1000, 6);
    const long before = testing_support::allocationCount();
    int differing = 0;
    for (int k = 0; k < kRuns; ++k) differing += run() != first ? 1 : 0;
    EXPECT_EQ(testing_support::allocationCount(), before);
    EXPECT_EQ(differing, 0);
    state->release();
}

}  // namespace
}  // namespace compiler_test
