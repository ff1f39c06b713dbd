#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <list>

#include "LivenessFixture.h"
#include "VerifierFixture.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "model/fixtures/TestExpressions.h"
#include "search/JobOptionKeys.h"
#include "verifier/LivenessDelayFilters.h"
#include "verifier/LivenessDetectors.h"

using namespace model;

namespace {

namespace keys = search::keys;

using fixtures::clockConstraints;
using verifiertest::LivenessTest;
using verifiertest::Pairs;
using verifiertest::xAbove;
using verifiertest::xAtLeast;
using verifiertest::xAtMost;
using verifiertest::xBelow;
using verifiertest::xBetween;

using Zones = std::vector<std::vector<int32_t>>;

TCTLExpressionHandle clock(std::vector<zones::constraint_t> constraints) {
    return clockConstraints(std::move(constraints));
}
TCTLExpressionHandle either(TCTLExpressionHandle a, TCTLExpressionHandle b) { return new OrExpr(a, b); }

// The discrete part of a compiled guard with a clock constraint: the edge is
// offered only where the state's zone meets the constraint.
ExpressionHandle offeredWhereMet(zones::constraint_t constraint) {
    return fixtures::expressionOf([constraint](PublicState* s) {
        return s->globalState()->mayHold(constraint.i, constraint.j, constraint.bound) ? 1 : 0;
    });
}

// The delay filters and detectors, put states directly.
class LivenessFiltersTest : public LivenessTest {
protected:
    // The zones a delay filter for `formula` delivers from `start`, in order.
    Zones delivered(const TCTLExpressionHandle& formula, GlobalState* start) {
        std::unique_ptr<search::TransitionToTransitionFilter> filter;
        if (formula->isConvex())
            filter = verifier::makeConvexDelayFilter();
        else
            filter = verifier::makeRestrictedDelayFilter();
        Zones zones;
        auto collect = pipeline::makeSinkAdapter<search::TransitionItem>([&](search::TransitionItem* item) {
            zones.push_back(boundsOf(*item->first));
            item->first->release();
            return true;
        });
        filter->connect(collect.get());
        filter->setOption(keys::SYSTEM, system.get());
        filter->setOption(keys::EXPRESSION, formula.get());
        search::TransitionItem item{start, search::emptyEdgeArray()};
        filter->put(&item);
        return zones;
    }

    Zones expected(const std::vector<std::vector<zones::constraint_t>>& zones) {
        Zones all;
        for (const auto& zone : zones) all.push_back(bounds(zone));
        return all;
    }

    // What the two detectors report for a state, deadlock detector first.
    Pairs detected(const TCTLExpressionHandle& formula, GlobalState* s) {
        HeldState held(s);
        s->setTraceIndex(7);
        Pairs pairs;
        auto record = pipeline::makeSinkAdapter<std::pair<int, int>>([&](std::pair<int, int>* pair) {
            pairs.push_back(*pair);
            return true;
        });
        deadlocks = verifier::makeDeadlockDetector();
        auto unbounded = verifier::makeUnboundednessDetector();
        for (pipeline::Filter<search::TransitionItem, std::pair<int, int>>* detector :
             {static_cast<pipeline::Filter<search::TransitionItem, std::pair<int, int>>*>(deadlocks.get()),
              static_cast<pipeline::Filter<search::TransitionItem, std::pair<int, int>>*>(unbounded.get())}) {
            detector->connect(record.get());
            detector->setOption(keys::SYSTEM, system.get());
            detector->setOption(keys::EXPRESSION, formula.get());
            detector->init();
            search::TransitionItem item{s, search::emptyEdgeArray()};
            detector->put(&item);
            detector->finish();
        }
        return pairs;
    }

    void TearDown() override {
        deadlocks.reset();
        LivenessTest::TearDown();
    }

    std::unique_ptr<verifier::DeadlockDetector> deadlocks;
};

TEST_F(LivenessFiltersTest, TimePassesInsideTheFormula) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A");
        p.location("K").committedLocation().invariant(clockConstraints({xAtMost(1)}));
    });
    struct Row {
        const char* name;
        int location;
        std::vector<zones::constraint_t> start;
        TCTLExpressionHandle formula;
        std::vector<std::vector<zones::constraint_t>> zones;
    };
    const Row rows[] = {
        {"convex x < 3", 0, xBetween(0, 0), clock({xBelow(3)}), {{xBelow(3)}}},
        {"two clauses, only the first reached", 0, xBetween(0, 0),
         either(clock({xBelow(3)}), clock({xAbove(5)})), {{xBelow(3)}}},
        // x >= 3 is reached from the first clause across x = 3, then the
        // first clause's own part; the second clause's own part, delayed,
        // is that x >= 3 again and is left out.
        {"clauses that meet at a border", 0, xBetween(2, 4),
         either(clock({xBelow(3)}), clock({xAtLeast(3)})), {{xAtLeast(3)}, {xAtLeast(2), xBelow(3)}}},
        {"committed, convex", 1, xBetween(0, 0), clock({xBelow(3)}), {xBetween(0, 0)}},
        {"committed, restricted", 1, xBetween(0, 0), either(clock({xBelow(3)}), clock({xAbove(5)})),
         {xBetween(0, 0)}},
        {"formula false at the start", 0, xBetween(4, 4), clock({xBelow(3)}), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(delivered(row.formula, state(row.location, row.start)), expected(row.zones));
    }
}

// Runs `work` on a thread of its own whose stack is `bytes` long, and waits
// for it.
void onStackOf(size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// `clauses` or'ed as a balanced tree, so that the formula's own recursive
// walks (normal form, destruction) go only log2 of their number deep.
TCTLExpressionHandle eitherOf(std::vector<TCTLExpressionHandle> clauses) {
    while (clauses.size() > 1) {
        std::vector<TCTLExpressionHandle> paired;
        for (size_t k = 0; k + 1 < clauses.size(); k += 2) paired.push_back(either(clauses[k], clauses[k + 1]));
        if (clauses.size() % 2 == 1) paired.push_back(clauses.back());
        clauses = std::move(paired);
    }
    return clauses.front();
}

// 2000 adjacent clauses k <= x < k + 1 (the last without upper end): from
// x = 0 time crosses every border in turn, and the filter delivers the state
// reached deepest first, each before the one that led to it. The chain is as
// long as the clauses are many, which the client's property decides: the
// filter walks it on a stack of 64 KiB, which a walk that recursed once per
// clause overflows (in an optimised build already at 700 clauses).
TEST_F(LivenessFiltersTest, LongChainOfClausesComesOutDeepestFirst) {
    build([](fixtures::ProcessSpec& p) { p.location("A"); });
    constexpr int kClauses = 2000;
    constexpr size_t kStack = 64 * 1024;
    std::vector<TCTLExpressionHandle> clauses{clock({xBelow(1)})};
    for (int k = 1; k < kClauses; ++k) {
        std::vector<zones::constraint_t> clause{xAtLeast(k)};
        if (k + 1 < kClauses) clause.push_back(xBelow(k + 1));
        clauses.push_back(clock(clause));
    }
    const TCTLExpressionHandle formula = eitherOf(std::move(clauses));
    std::vector<std::vector<zones::constraint_t>> zones;
    for (int k = kClauses - 1; k >= 0; --k) {
        std::vector<zones::constraint_t> zone{xAtLeast(k)};
        if (k + 1 < kClauses) zone.push_back(xBelow(k + 1));
        zones.push_back(zone);
    }
    GlobalState* start = state(0, xBetween(0, 0));
    Zones out;
    onStackOf(kStack, [&] { out = delivered(formula, start); });
    EXPECT_EQ(out, expected(zones));
}

// Eight clauses k <= x <= 100 + k, each overlapping the next: from x = 0
// time crosses into clause 1, from there into 2, and so on; every later
// chain into a clause (0 -> 2, 1 -> 3, ...) reaches a zone already entered
// there and is left out. Following every chain of distinct clauses instead
// delivers each zone once per chain leading to it, exponentially often.
TEST_F(LivenessFiltersTest, EachClauseIsEnteredOnceForTheZonesItCovers) {
    build([](fixtures::ProcessSpec& p) { p.location("A"); });
    constexpr int kClauses = 8;
    TCTLExpressionHandle formula = clock(xBetween(0, 100));
    for (int k = 1; k < kClauses; ++k) formula = either(formula, clock(xBetween(k, 100 + k)));
    std::vector<std::vector<zones::constraint_t>> zones;
    for (int k = kClauses - 1; k >= 0; --k) zones.push_back(xBetween(k, 100 + k));
    EXPECT_EQ(delivered(formula, state(0, xBetween(0, 0))), expected(zones));
}

// Clauses whose part of the state's future lies within another's add
// nothing: a run of identical clauses leaves one, and of the twelve clauses
// j % 3 <= x <= 100 + j (each with j % 3 = 0 holds all before it) the three
// last, 0 <= x <= 109, 1 <= x <= 110 and 2 <= x <= 111. Time crosses from
// the first into the second and on into the third, which come out first.
// Taking every clause instead delivers one state per clause entered, and
// tries every clause from each: its work grows with the square of the
// clauses or faster.
TEST_F(LivenessFiltersTest, ClausesWithinAnotherAreLeftOut) {
    build([](fixtures::ProcessSpec& p) { p.location("A"); });
    TCTLExpressionHandle identical = clock(xBetween(0, 100));
    for (int k = 1; k < 8; ++k) identical = either(identical, clock(xBetween(0, 100)));
    EXPECT_EQ(delivered(identical, state(0, xBetween(0, 0))), expected({xBetween(0, 100)}));

    TCTLExpressionHandle nested = clock(xBetween(0, 100));
    for (int j = 1; j < 12; ++j) nested = either(nested, clock(xBetween(j % 3, 100 + j)));
    EXPECT_EQ(delivered(nested, state(0, xBetween(0, 0))),
              expected({xBetween(2, 111), xBetween(1, 110), xBetween(0, 109)}));
}

// The restricted filter splits only formulas it is used for, and refuses a
// split past the clause limit as the property's error.
TEST_F(LivenessFiltersTest, ClausesAreBuiltOnlyForFormulasThatAreNotConvex) {
    build([](fixtures::ProcessSpec& p) { p.location("A"); });
    // 14 conjuncts (i == k or x < k): convex, 16384 clauses.
    TCTLExpressionHandle convex = fixtures::discrete(fixtures::constant(1));
    // 14 conjuncts (x < 2k + 1 or x > 2k + 2): 16384 clauses.
    TCTLExpressionHandle split = clock({xBelow(100)});
    for (int k = 0; k < 14; ++k) {
        convex = new AndExpr(convex, either(fixtures::discrete(fixtures::compareInteger(i, fixtures::Compare::Equal, k)),
                                            clock({xBelow(k)})));
        split = new AndExpr(split, either(clock({xBelow(2 * k + 1)}), clock({xAbove(2 * k + 2)})));
    }
    ASSERT_TRUE(convex->isConvex());
    auto filter = verifier::makeRestrictedDelayFilter();
    filter->setOption(keys::EXPRESSION, convex.get());
    EXPECT_TRUE(filter->clauses().empty());
    EXPECT_THROW(filter->setOption(keys::EXPRESSION, split.get()), RuntimeError);
    EXPECT_TRUE(filter->clauses().empty());
    filter->setOption(keys::EXPRESSION, either(clock({xBelow(3)}), clock({xAbove(5)})).get());
    EXPECT_EQ(filter->clauses().size(), 2u);
}

TEST_F(LivenessFiltersTest, DetectorsRecogniseTheEndsOfFiniteRuns) {
    // A (x <= 4) -> B (x < 2), without guard or update.
    const auto intoBelowTwo = [](fixtures::ProcessSpec& p) {
        p.location("A").invariant(clockConstraints({xAtMost(4)}));
        p.location("B").invariant(clockConstraints({xBelow(2)}));
        p.edge(0, 1);
    };
    struct Row {
        const char* name;
        std::function<void(fixtures::ProcessSpec&)> shape;
        std::vector<zones::constraint_t> zone;
        TCTLExpressionHandle formula;
        Pairs pairs;
        long diagramTests;
    };
    const Row rows[] = {
        {"guard beyond the invariant",
         [](fixtures::ProcessSpec& p) {
             p.location("A").invariant(clockConstraints({xAtMost(3)}));
             p.edge(0, 0).clockGuard(clockConstraints({xAtLeast(5)}));
         },
         xBetween(0, 3), clock({}), {{7, 7}}, 1},
        {"guard reached by waiting",
         [](fixtures::ProcessSpec& p) {
             p.location("A").invariant(clockConstraints({xAtMost(5)}));
             p.edge(0, 0).clockGuard(clockConstraints({xAtLeast(5)}));
         },
         xBetween(0, 5), clock({}), {}, 1},
        // Cut to 2 <= x <= 3 (as a clause of a formula cuts it), A can still
        // wait to 10 and take the edge: no end of a run.
        {"guard met only after waiting beyond the state",
         [](fixtures::ProcessSpec& p) {
             p.location("A").invariant(clockConstraints({xAtMost(10)}));
             p.edge(0, 0).guard(offeredWhereMet(xAtLeast(10))).clockGuard(clockConstraints({xAtLeast(10)}));
         },
         xBetween(2, 3), clock({}), {}, 1},
        {"guard on integers only",
         [this](fixtures::ProcessSpec& p) {
             p.location("A").invariant(clockConstraints({xAtMost(3)}));
             p.edge(0, 0).guard(fixtures::compareInteger(i, fixtures::Compare::Equal, 0));
         },
         xBetween(0, 3), clock({}), {}, 0},
        // An edge without clock guard is taken only where its successor
        // exists: x = 5 breaks C's invariant x < 4 from every valuation.
        {"edge whose update breaks the target's invariant",
         [](fixtures::ProcessSpec& p) {
             p.location("A").invariant(clockConstraints({xAtMost(4)}));
             p.location("C").invariant(clockConstraints({xBelow(4)}));
             p.edge(0, 1).update(fixtures::resetClock(1, 5)).resetting({1});
         },
         xBetween(0, 4), clock({}), {{7, 7}}, 1},
        // B's invariant x < 2 takes the edge away from A's valuations with
        // x >= 2, which wait into x = 4 and stop there.
        {"edge into an invariant part of the state breaks",
         intoBelowTwo,
         xBetween(0, 4), clock({}), {{7, 7}}, 1},
        // The same edge from valuations below 2 only: its pre-image holds
        // the whole state, which settles the test before any zone is cut.
        {"edge into an invariant the state keeps",
         intoBelowTwo,
         {xAtLeast(0), xBelow(2)}, clock({}), {}, 0},
        // No valuation lies within A's invariant: none is a state of a run,
        // and every one counts as deadlocked, whatever edges leave A.
        {"state outside its invariant",
         [](fixtures::ProcessSpec& p) {
             p.location("A").invariant(clockConstraints({xAtMost(3)}));
             p.location("B");
             p.edge(0, 1);
         },
         xBetween(5, 6), clock({}), {{7, 7}}, 0},
        {"no edge, no invariant", [](fixtures::ProcessSpec& p) { p.location("A"); }, {xAtLeast(0)}, clock({}),
         {{7, 7}, {7, 7}}, 1},
        // Waiting leaves x < 1; the parts of x >= 1 where the formula fails
        // (1 <= x <= 2 and x >= 3) each cover the blocked start.
        {"formula fails in several parts", [](fixtures::ProcessSpec& p) { p.location("A"); }, xBetween(0, 0),
         either(clock({xBelow(1)}), clock({xAbove(2), xBelow(3)})), {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        build(row.shape);
        EXPECT_EQ(detected(row.formula, state(0, row.zone)), row.pairs);
        EXPECT_EQ(deadlocks->diagramTests(), row.diagramTests);
        TearDown();
    }
}

}  // namespace
