#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReachabilityFixture.h"
#include "base/Bug.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/lists/BitStateHashingPassedWaitingList.h"
#include "search/ExpansionFilter2.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/Random48.h"

using namespace model;

using base::Bug;

namespace {

using namespace reachtest;
using fixtures::Compare;

// A further property checked over the stored state space finds what a
// fresh search finds, and reaches the same discrete parts, also where it
// holds only in states the reduction did not store.
struct ContinuationRow {
    std::string name;
    Goal (*build)(fixtures::HandBuiltSystem&);
};

void PrintTo(const ContinuationRow& row, std::ostream* out) { *out << row.name; }

class ReachabilityContinuation : public fixtures::ModelTest,
                                 public ::testing::WithParamInterface<ContinuationRow> {
protected:
    // Properties over the system of the row: the goal, every state, one
    // location of each process (P in its location 1 is committed in the
    // committed system), and one that never holds.
    std::vector<std::pair<std::string, TCTLExpressionHandle>> properties(const Goal& goal) {
        return {{"goal", goal.property},
                {"everywhere", everywhere()},
                {"first process in 1", fixtures::discrete(inLocation(0, 1))},
                {"first process in 2", fixtures::discrete(inLocation(0, 2))},
                {"second process in 1", fixtures::discrete(inLocation(1, 1))},
                {"nowhere", fixtures::discrete(fixtures::constant(0))}};
    }

    // Calls check(order, property) for every order given, every reduction
    // mode and every property.
    template <class Check>
    void eachCase(const Goal& goal, const std::vector<Order>& orders, Check check) {
        for (Order order : orders) {
            for (int mode : {0, 1, 2}) {
                ReductionScope reduction(mode);
                for (const auto& [name, property] : properties(goal)) {
                    SCOPED_TRACE(orderName(order) + " mode " + std::to_string(mode) + " " + name);
                    check(order, property);
                }
            }
        }
    }
};

TEST_P(ReachabilityContinuation, AfterACompletedSearch) {
    Goal goal = GetParam().build(model);
    TCTLExpressionHandle nowhere = fixtures::discrete(fixtures::constant(0));
    eachCase(goal, {Order::Queue, Order::Stack, Order::RandomDepthFirst},
             [&](Order order, const TCTLExpressionHandle& property) {
                 SearchRig fresh(*goal.system, order);
                 SearchRig continued(*goal.system, order);
                 EXPECT_TRUE(continued.reaches(nowhere).empty());
                 EXPECT_EQ(continued.finds(property, false), fresh.finds(property));
                 EXPECT_TRUE(continued.reaches(nowhere, false).empty());
                 DiscreteParts parts = continued.reaches(property, false);
                 EXPECT_EQ(parts, fresh.reaches(property)) << describe(parts);
             });
}

// A search the stop sink ended holds explored and waiting states; the
// continuation passes the stored ones to the new property and explores the
// waiting ones.
TEST_P(ReachabilityContinuation, AfterAStoppedSearch) {
    Goal goal = GetParam().build(model);
    TCTLExpressionHandle stopAt = fixtures::discrete(inLocation(1, 1));
    eachCase(goal, {Order::Queue, Order::Stack}, [&](Order order, const TCTLExpressionHandle& property) {
        SearchRig fresh(*goal.system, order);
        SearchRig continued(*goal.system, order);
        ASSERT_TRUE(continued.finds(stopAt));
        EXPECT_EQ(continued.finds(property, false), fresh.finds(property));
        SearchRig recorded(*goal.system, order);
        ASSERT_TRUE(recorded.finds(stopAt));
        EXPECT_EQ(recorded.reaches(property, false), fresh.reaches(property));
    });
}

Goal mutex2Unguarded(fixtures::HandBuiltSystem& model) { return mutualExclusion(model, 2, true); }

const ContinuationRow kContinuationRows[] = {
    {"CommittedGoal", &committedGoal},
    {"MutualExclusionOfTwoWithoutDelayGuard", &mutex2Unguarded},
};

INSTANTIATE_TEST_SUITE_P(Systems, ReachabilityContinuation, ::testing::ValuesIn(kContinuationRows),
                         [](const ::testing::TestParamInfo<ContinuationRow>& info) { return info.param.name; });

class ReachabilityKeys : public fixtures::ModelTest {};

// Sent in the model checker's order, the system reaches both lists (the
// search's and the expansion filter's), and a state the expansion filter
// regenerated carries a trace index whose trace leads to it.
TEST_F(ReachabilityKeys, RegeneratedStatesCarryValidTraces) {
    Goal goal = committedGoal(model);
    ReductionScope reduction(1);
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    SearchRig rig(*goal.system, Order::Queue);
    rig.build(store.get());
    GlobalState* initial = initialOf(*goal.system);
    initial->setTraceIndex(store->push(ConstEdgeArray(), -1));
    RecordingSink all;
    rig.run(everywhere(), all, initial);
    ASSERT_EQ(all.parts.size(), 6u);

    StopSink sink(rig.search());
    rig.run(goal.property, sink, nullptr);
    ASSERT_TRUE(sink.found());
    EXPECT_EQ(sink.kept()->storeFlag(), 0);  // the committed state was not stored: it was regenerated
    search::TraceHandle trace = store->createTrace(sink.kept()->traceIndex());
    int steps = 0;
    GlobalState* end = TraceReplay(*goal.system).replay(initial, *trace, steps);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(steps, trace->length());
    EXPECT_TRUE(discretePart(*end) == discretePart(*sink.kept()));
    end->release();
}

// A list sees only the keys sent after it was made: with the system sent
// before the factory, the list's state set never gets it.
TEST_F(ReachabilityKeys, SystemSentBeforeTheListFactoryNeverReachesTheList) {
    Goal goal = chainSystem(model);
    SearchRig rig(*goal.system, Order::Queue);
    std::unique_ptr<search::ReachabilityFilter> owned = search::makeReachabilityFilter(rig.registry);
    search::ReachabilityFilter* search = owned.get();
    search->setOption(search::keys::SYSTEM, goal.system.get());
    search->setOption(search::keys::PWLISTFACTORY, &makeQueueList);
    search->setOption(search::keys::EXPRESSION, everywhere().get());
    RecordingSink sink;
    search->connect(&sink);
    search->init();
    GlobalState* initial = initialOf(*goal.system);
    try {
        search->put(initial);
        ADD_FAILURE() << "searched without a system in the list";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "State set used before it received the system");
    }
    initial->release();
}

// A guard that throws at its third evaluation once armed.
class FailingGuard : public Expression {
public:
    void accept(ExpressionVisitor*) override {}
    int32_t evaluate(PublicState*) override {
        if (armed && ++evaluations == 3) throw CannotEvaluateExpression("third evaluation failed", 57);
        return 1;
    }
    bool armed = false;
    int evaluations = 0;
};

search::ExpansionFilter2* lastExpansion = nullptr;
std::unique_ptr<pipeline::Connectable> makeWatchedExpansion() {
    std::unique_ptr<search::ExpansionFilter2> expansion = search::makeExpansionFilter();
    lastExpansion = expansion.get();
    return expansion;
}

// P: l0 -> c1, c2, c3 (committed; each edge under the failing guard), and
// back to l0 counting n modulo 3. With the guard armed, expanding l0 fails at
// its third transition: the first successor waits in the sorting buffer (or
// in the expansion filter's list), the second in the copy filter.
class ReachabilityAbandoned : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.referenceClockOnly();
        int n = model.integer("n", 0, 0, 2);
        auto& p = model.process("P");
        p.location("l0");
        guard = new FailingGuard;
        ExpressionHandle failing(guard);
        for (int c = 1; c <= 3; ++c) {
            p.location("c" + std::to_string(c)).committedLocation();
            p.edge(0, c).guard(failing);
            p.edge(c, 0).update(fixtures::expressionOf(
                [n](PublicState* s) { return s->integers()[n] = (s->integers()[n] + 1) % 3; }));
        }
        system = model.buildPrepared();
    }

    void arm() {
        guard->armed = true;
        guard->evaluations = 0;
    }

    // The exception leaves put as the guard raised it, with every state
    // given back; the search can then not be continued.
    void expectAbandoned(SearchRig& rig, bool fresh) {
        try {
            rig.reaches(everywhere(), fresh);
            ADD_FAILURE() << "no exception";
        } catch (const CannotEvaluateExpression& failure) {
            EXPECT_STREQ(failure.what(), "third evaluation failed");
            EXPECT_EQ(failure.getExpression(), 57u);
        }
        EXPECT_EQ(pools.outstanding(), 0);
        EXPECT_FALSE(rig.search().canContinue());
        try {
            rig.reaches(everywhere(), false);
            ADD_FAILURE() << "continued an abandoned search";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Cannot continue an abandoned search");
        }
    }

    // Disarmed, the same search started afresh answers as a new one.
    void expectFreshSearchAsNew(SearchRig& rig) {
        guard->armed = false;
        SearchRig reference(*system, Order::RandomDepthFirst);
        DiscreteParts expected = reference.reaches(everywhere());
        EXPECT_EQ(expected.size(), 12u);
        EXPECT_EQ(rig.reaches(everywhere()), expected);
        EXPECT_EQ(rig.search().passedWaitingList()->storedCount(),
                  reference.search().passedWaitingList()->storedCount());
        EXPECT_TRUE(rig.search().canContinue());
        EXPECT_EQ(rig.finds(fixtures::discrete(inLocation(0, 3))), true);
    }

    FailingGuard* guard = nullptr;
    base::Handle<System> system;
};

TEST_F(ReachabilityAbandoned, ExceptionWhileSearching) {
    ReductionScope reduction(1);
    for (long seed : {3L, 11L}) {
        search::random48::seed(seed);
        SearchRig rig(*system, Order::RandomDepthFirst);
        EXPECT_FALSE(rig.build().canContinue());
        arm();
        expectAbandoned(rig, true);
        expectFreshSearchAsNew(rig);
    }
}

TEST_F(ReachabilityAbandoned, ExceptionWhileContinuing) {
    ReductionScope reduction(1);
    SearchRig rig(*system, Order::RandomDepthFirst);
    rig.registry.set(search::names::EXPANSION, &makeWatchedExpansion);
    EXPECT_EQ(rig.reaches(everywhere()).size(), 12u);
    ASSERT_TRUE(rig.search().canContinue());
    arm();
    expectAbandoned(rig, false);
    ASSERT_NE(lastExpansion, nullptr);
    EXPECT_EQ(lastExpansion->passedWaitingList()->waitingCount(), 0);
    EXPECT_EQ(lastExpansion->passedWaitingList()->storedCount(), 0);
    expectFreshSearchAsNew(rig);
}

std::unique_ptr<search::PassedWaitingList> makeBitStateList() {
    return search::makeBitStateHashingPassedWaitingList(1);
}

// A list that keeps explored states only as bits cannot hand them out again.
TEST_F(ReachabilityAbandoned, ContinuingOverABitStateList) {
    ReductionScope reduction(1);
    SearchRig rig(*system, Order::Stack);
    rig.lists = &makeBitStateList;
    const int bits = 1 << 16;
    rig.build().setOption(search::keys::PASSEDSIZE, &bits);
    EXPECT_EQ(rig.reaches(everywhere()).size(), 12u);
    try {
        rig.reaches(everywhere(), false);
        ADD_FAILURE() << "continued over a bit-state list";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Cannot continue over a list that does not enumerate its states");
    }
    EXPECT_FALSE(rig.search().canContinue());
}

}  // namespace
