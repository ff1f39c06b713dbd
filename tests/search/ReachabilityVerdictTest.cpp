/*
 * Runs small hand-built systems through the reachability search and checks its answers from three
 * sides. One parameterised test compares verdict and reachable discrete parts across search
 * orders, random seeds and reduction modes. A second stops at a goal state, rebuilds its trace
 * from the store and replays that trace through separate filters. The last switches the trace
 * store off and on again on one built search and watches the store's size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReachabilityFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/Random48.h"
#include "search/trace/TraceStore.h"

using namespace model;

namespace {

using namespace reachtest;

struct VerdictRow {
    std::string name;
    // A function pointer rather than a finished goal, because the system must be built on the
    // model of the fixture running the test.
    Goal (*build)(fixtures::HandBuiltSystem&);
    // Discrete parts reachable in all, counted by hand (without the delay
    // guard the clocks restrict nothing discrete); 0: not counted.
    int reachableParts;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const VerdictRow& row, std::ostream* out) { *out << row.name; }

class ReachabilityVerdict : public fixtures::ModelTest, public ::testing::WithParamInterface<VerdictRow> {};

// Every order and reduction mode decides the same and reaches the same
// discrete parts: the reduction forgets states it may explore again, the
// orders and the random sorting only change which comes first.
TEST_P(ReachabilityVerdict, SameUnderEveryOrderAndReductionMode) {
    Goal goal = GetParam().build(model);
    DiscreteParts reference;
    bool haveReference = false;
    for (Order order : {Order::Queue, Order::Stack, Order::RandomDepthFirst}) {
        // Only the random order gets several seeds, so a system is searched under 1 + 1 + 4 = 6
        // order and seed pairs, times 3 modes = 18 combinations.
        std::vector<long> seeds = order == Order::RandomDepthFirst ? std::vector<long>{1, 2, 3, 4} : std::vector<long>{0};
        for (long seed : seeds) {
            for (int mode : {0, 1, 2}) {
                SCOPED_TRACE(orderName(order) + " seed " + std::to_string(seed) + " mode " + std::to_string(mode));
                // Declared before the rig, so the mode is in force from the building of the search
                // until after its destruction.
                ReductionScope reduction(mode);
                // Reseeding for each mode lets the combination named in the scoped trace be
                // repeated on its own.
                search::random48::seed(seed);
                SearchRig rig(*goal.system, order);
                EXPECT_EQ(rig.finds(goal.property), goal.reachable);
                // Reuses the search that the stop sink has just worked on, so this also shows that
                // an earlier run does not cut the next one short.
                DiscreteParts parts = rig.reaches(everywhere());
                if (!haveReference) {
                    // The first combination (queue, seed 0, mode 0) sets the reference for the
                    // other 17.
                    reference = parts;
                    haveReference = true;
                }
                EXPECT_EQ(parts, reference) << describe(parts) << " against " << describe(reference);
            }
        }
    }
    // Checking the reference alone is enough, since the loop has already compared the other
    // results with it.
    if (GetParam().reachableParts != 0) {
        EXPECT_EQ(static_cast<int>(reference.size()), GetParam().reachableParts) << describe(reference);
    }
}

// These wrappers fix the process count and the flag, as a row's builder takes only the model.
Goal mutex2(fixtures::HandBuiltSystem& model) { return mutualExclusion(model, 2, false); }
Goal mutex2Unguarded(fixtures::HandBuiltSystem& model) { return mutualExclusion(model, 2, true); }
Goal mutex3(fixtures::HandBuiltSystem& model) { return mutualExclusion(model, 3, false); }
Goal mutex3Unguarded(fixtures::HandBuiltSystem& model) { return mutualExclusion(model, 3, true); }
Goal broadcastTogether(fixtures::HandBuiltSystem& model) { return broadcastSystem(model, false); }
Goal broadcastApart(fixtures::HandBuiltSystem& model) { return broadcastSystem(model, true); }

// CommittedGoal counts 6 because P has three locations, each fixing v, and Q has two: 3 * 2. A
// broadcast has only a before and an after, hence 2.
const VerdictRow kRows[] = {
    {"Chain", &chainSystem, 4},
    {"GuardBeyondInvariant", &guardBeyondInvariant, 1},
    {"CommittedGoal", &committedGoal, 6},
    {"BroadcastMovesBothReceivers", &broadcastTogether, 2},
    {"BroadcastNeverSplitsReceivers", &broadcastApart, 2},
    {"MutualExclusionOfTwo", &mutex2, 0},
    {"MutualExclusionOfTwoWithoutDelayGuard", &mutex2Unguarded, 28},
    {"MutualExclusionOfThree", &mutex3, 0},
    {"MutualExclusionOfThreeWithoutDelayGuard", &mutex3Unguarded, 152},
};

INSTANTIATE_TEST_SUITE_P(Systems, ReachabilityVerdict, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<VerdictRow>& info) { return info.param.name; });

struct TraceRow {
    std::string name;
    Goal (*build)(fixtures::HandBuiltSystem&);
    Order order;
    int mode;
};

void PrintTo(const TraceRow& row, std::ostream* out) { *out << row.name; }

class ReachabilityTrace : public fixtures::ModelTest, public ::testing::WithParamInterface<TraceRow> {};

// The kept state's trace index names a trace that leads, step by step, from
// the initial state to a state with the goal's discrete part.
TEST_P(ReachabilityTrace, TraceOfTheKeptStateReplaysToTheGoal) {
    const TraceRow& row = GetParam();
    ReductionScope reduction(row.mode);
    search::random48::seed(5);
    Goal goal = row.build(model);
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    SearchRig rig(*goal.system, row.order);
    rig.build(store.get());
    GlobalState* initial = initialOf(*goal.system);
    // The root entry has no edges and parent -1; the initial state must carry its index before the
    // run so that traces lead back to it.
    initial->setTraceIndex(store->push(ConstEdgeArray(), -1));
    StopSink sink(rig.search());
    rig.run(goal.property, sink, initial);
    ASSERT_TRUE(sink.found());

    search::TraceHandle trace = store->createTrace(sink.kept()->traceIndex());
    int steps = 0;
    // The replay takes over the initial state, so only its result is released below.
    GlobalState* end = TraceReplay(*goal.system).replay(initial, *trace, steps);
    ASSERT_NE(end, nullptr) << "a step of the trace is not enabled";
    EXPECT_EQ(steps, trace->length());
    // Only discrete parts are compared: the replay has no normalisation filter, so its zone may
    // differ from the one the search kept.
    EXPECT_TRUE(discretePart(*end) == discretePart(*sink.kept()));
    // Rules out an empty trace, which would pass the checks above without taking a step.
    EXPECT_GT(trace->length(), 0);
    end->release();
}

// The goal must be reachable in each row, because the test asserts that the sink found a state.
const TraceRow kTraceRows[] = {
    {"ChainByQueue", &chainSystem, Order::Queue, 0},
    {"CommittedGoalByStackConservative", &committedGoal, Order::Stack, 1},
    {"CommittedGoalRandomAggressive", &committedGoal, Order::RandomDepthFirst, 2},
    {"BroadcastByQueue", &broadcastTogether, Order::Queue, 0},
    {"MutualExclusionWithoutDelayGuardRandom", &mutex3Unguarded, Order::RandomDepthFirst, 1},
};

INSTANTIATE_TEST_SUITE_P(Systems, ReachabilityTrace, ::testing::ValuesIn(kTraceRows),
                         [](const ::testing::TestParamInfo<TraceRow>& info) { return info.param.name; });

class ReachabilityTraceFlag : public fixtures::ModelTest {};

// Without a store under keys::TRACESTORE the trace-store filter is left out
// of the chain, though the member still exists.
TEST_F(ReachabilityTraceFlag, StoreUnchangedWithTheFlagOff) {
    Goal goal = chainSystem(model);
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    store->push(ConstEdgeArray(), -1);
    SearchRig rig(*goal.system, Order::Queue);
    rig.build(store.get());
    rig.search().setOption(search::keys::TRACESTORE, nullptr);
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    EXPECT_EQ(store->size(), 1);

    rig.search().setOption(search::keys::TRACESTORE, store.get());
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    // The entry pushed by hand plus one for each of the chain's three transitions: 1 + 3 = 4.
    EXPECT_EQ(store->size(), 4);
}

}  // namespace
