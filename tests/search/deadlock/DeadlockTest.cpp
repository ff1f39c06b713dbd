/*
 * Checks the deadlock formula and its negation on small hand-built systems, comparing the zones
 * each makes of a state with zones worked out by hand. A test describes a process to the fixture,
 * which rebuilds the model, restarts the diagram package and makes the formula under test. States
 * made for that system are then evaluated or filtered, and the resulting zones are sorted before
 * comparison. The remaining tests cover what must survive around that: states left unchanged by
 * evaluation, nothing kept after an error, and the same zones when a diagram is refused. Package
 * settings are global, so a test that changes one relies on the teardown to restore it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "../SearchFixture.h"
#include "../ZoneTable.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "model/fixtures/ModelTest.h"
#include "search/deadlock/DeadlockExpr.h"
#include "search/deadlock/DeadlockedZones.h"
#include "zones/Cdd.h"
#include "zones/CddTesting.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::below;
using fixtures::clockConstraints;
using search::CDDDeadlockExpr;
using search::NotDeadlockExpr;
using searchtest::between;
using searchtest::zoneBounds;
using zones::constraint_t;

using Zones = std::vector<std::vector<int32_t>>;

// Hand-built systems with one clock x and one integer v, and the diagram
// package running for them.
class DeadlockTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The C library deletes this temporary file when it is closed, so diagnostics the tests
        // provoke leave nothing on disk.
        diagnostics_ = std::tmpfile();
        ASSERT_NE(diagnostics_, nullptr);
        zones::cddtest::setDiagnostics(diagnostics_);
    }

    // The atom goes before the package it works with is stopped. The package settings are then put
    // back here rather than in the tests, so a test that an assertion ends early cannot pass its
    // width limit or collecting mode on to the next one. The diagnostics stream is detached before
    // it is closed, so the package is not left with a closed file.
    void TearDown() override {
        atom = nullptr;
        zones::ddDone();
        zones::cddtest::setCollectOnAllocate(false);
        zones::cddtest::setWidthLimit(0);
        zones::cddtest::setDiagnostics(nullptr);
        std::fclose(diagnostics_);
        ModelTest::TearDown();
    }

    // Builds process P through `shape`, starts the package and makes the
    // atom. Drops whatever an earlier build made.
    void build(const std::function<void(fixtures::ProcessSpec&)>& shape) {
        // On a first build the handles are still null. On later ones the atom goes before the
        // package stops, and the old system before the global tables it was built with are
        // cleared.
        atom = nullptr;
        zones::ddDone();
        system = nullptr;
        clearGlobalTables();
        model = fixtures::HandBuiltSystem();
        x = model.clock("x");
        v = model.integer("v");
        // x and v are set before this call, so a shape may use them. A shape may also declare
        // further clocks, because the package is told the number of clocks only afterwards.
        shape(model.process("P"));
        system = model.buildPrepared();
        ASSERT_EQ(zones::ddInit(64, 10000, 10000), 0);
        zones::ddAddClocks(ClockInfo::size());
        atom = new CDDDeadlockExpr(system);
    }

    // The state is at location 0 and belongs to the caller, who must release it or hand it to a
    // filter. The zone must not be empty, or the expectation fails; no constraints at all leave x
    // free from 0 upwards.
    GlobalState* state(const std::vector<constraint_t>& zone, int32_t value = 0) {
        GlobalState* s = fixtures::makeState(*system, {0}, {value});
        EXPECT_TRUE(fixtures::setZone(*s, zone));
        return s;
    }

    // The zones of the states `formula` makes of s, sorted; each must keep
    // the locations and values of s. Releases them and s.
    Zones filtered(TCTLExpression& formula, GlobalState* s) {
        // Read before filtering, because the filter takes s out of the list and s may be gone
        // afterwards.
        searchtest::Seen original = searchtest::see(s, ConstEdgeArray());
        std::list<GlobalState*> states{s};
        formula.filter(states);
        Zones zones;
        for (GlobalState* part : states) {
            searchtest::Seen seen = searchtest::see(part, ConstEdgeArray());
            EXPECT_EQ(seen.locations, original.locations);
            EXPECT_EQ(seen.integers, original.integers);
            zones.push_back(seen.bounds);
            part->release();
        }
        // The order in which the parts come is not tested. Duplicates are kept, so a zone
        // delivered twice still fails the comparison.
        std::sort(zones.begin(), zones.end());
        return zones;
    }

    // The dimension 2 stands for the reference clock and x, so this serves only systems without a
    // second clock.
    static Zones sorted(const std::vector<std::vector<constraint_t>>& zones) {
        Zones all;
        for (const auto& zone : zones) all.push_back(zoneBounds(2, zone));
        std::sort(all.begin(), all.end());
        return all;
    }

    // Nodes still counted by anything (handles or parents).
    static int64_t countedNodes() {
        // Collecting first removes nodes that nothing refers to any more, so what is left in the
        // sum is really held.
        zones::cddtest::collectAll();
        int64_t sum = 0;
        for (const auto& manager : zones::cddtest::census()) sum += manager.live;
        return sum;
    }

    int x = 0;
    int v = 0;
    base::Handle<System> system;
    base::Handle<CDDDeadlockExpr> atom;

private:
    std::FILE* diagnostics_ = nullptr;
};

// Edges loop on l0 unless said otherwise; l1 has no invariant.
struct Row {
    const char* name;
    std::function<void(fixtures::ProcessSpec&)> shape;
    std::vector<constraint_t> zone;
    bool emptyZone;  // the zone is x <= 1 and x >= 3, closed to the empty mark
    // The expected parts, in any order. An empty list means no such part, and the formula must
    // then evaluate to false; an empty list of constraints inside it would mean every value of x.
    std::vector<std::vector<constraint_t>> deadlocked;
    std::vector<std::vector<constraint_t>> live;
};

// Clock 0 is the reference and x is clock 1, so atMost(0, 1, -5) reads 0 - x <= -5, that is x >=
// 5, and below(0, 1, -3) is x > 3. The bounds of between are inclusive, and -1 as its upper one
// means none.
std::vector<Row> deadlockRows() {
    auto guarded = [](std::vector<constraint_t> guard, bool committed) {
        // Captured by copy, because the shape runs in build, long after the call that made it has
        // returned.
        return [guard, committed](fixtures::ProcessSpec& p) {
            auto& l0 = p.location("l0");
            if (committed) l0.committedLocation();
            p.edge(0, 0).clockGuard(clockConstraints(guard));
        };
    };
    return {
        {"no outgoing edge", [](fixtures::ProcessSpec& p) { p.location("l0"); },
         between(1, 0, 10), false, {between(1, 0, 10)}, {}},
        {"delay reaches the guard",
         [](fixtures::ProcessSpec& p) {
             // From x = 2 a delay of 3 reaches the guard x >= 5 while the invariant x <= 10 still
             // holds, so no valuation is deadlocked.
             p.location("l0").invariant(clockConstraints({atMost(1, 0, 10)}));
             p.edge(0, 0).clockGuard(clockConstraints({atMost(0, 1, -5)}));
         },
         between(1, 0, 10), false, {}, {between(1, 0, 10)}},
        {"guard passed by time", guarded({below(1, 0, 3)}, false),
         {}, false, {between(1, 3, -1)}, {{below(1, 0, 3)}}},
        {"committed, guard below", guarded({below(1, 0, 3)}, true),
         between(1, 0, 10), false, {between(1, 3, 10)}, {{below(1, 0, 3)}}},
        {"committed, guard above", guarded({below(0, 1, -3)}, true),
         between(1, 0, 10), false, {between(1, 0, 3)}, {{below(0, 1, -3), atMost(1, 0, 10)}}},
        {"target invariant never holds",
         [](fixtures::ProcessSpec& p) {
             p.location("l0");
             p.location("l1").invariant(clockConstraints({atMost(1, 0, 2)}));
             // The edge resets nothing, so x is at least 5 on arrival, where l1 allows at most 2.
             p.edge(0, 1).clockGuard(clockConstraints({atMost(0, 1, -5)}));
         },
         between(1, 0, 10), false, {between(1, 0, 10)}, {}},
        {"three deadlocked zones",
         [](fixtures::ProcessSpec& p) {
             // Being committed rules out waiting for a guard. Without it x = 4 could delay to 5,
             // and only x > 6 would stay deadlocked.
             p.location("l0").committedLocation();
             p.edge(0, 0).clockGuard(clockConstraints(between(1, 2, 3)));
             p.edge(0, 0).clockGuard(clockConstraints(between(1, 5, 6)));
         },
         between(1, 0, 10), false,
         {{below(1, 0, 2)}, {below(0, 1, -3), below(1, 0, 5)}, {below(0, 1, -6), atMost(1, 0, 10)}},
         {between(1, 2, 3), between(1, 5, 6)}},
        {"zone closed to empty", guarded({}, false), {}, true, {}, {}},
        {"source outside its invariant",
         [](fixtures::ProcessSpec& p) {
             // The edge has no guard, yet it does not count: with x >= 5 the state already breaks
             // x <= 2, so the whole zone is deadlocked.
             p.location("l0").invariant(clockConstraints({atMost(1, 0, 2)}));
             p.location("l1");
             p.edge(0, 1);
         },
         between(1, 5, -1), false, {between(1, 5, -1)}, {}},
    };
}

// Every row with and without a collection before each node allocation: the
// filters must hold every intermediate diagram in a handle.
TEST_F(DeadlockTest, DeadlockedAndLivePartsOfEachSituation) {
    for (bool collectAlways : {false, true}) {
        for (const Row& row : deadlockRows()) {
            SCOPED_TRACE(std::string(row.name) + (collectAlways ? ", collecting" : ""));
            build(row.shape);
            // Switched on only after build, so starting the package and making the atom run
            // without it, and switched off again before the next row is built.
            zones::cddtest::setCollectOnAllocate(collectAlways);
            // Filtering uses its state up, so each question gets a fresh one.
            auto make = [&]() {
                GlobalState* s = state(row.zone);
                // fixtures::setZone would report this zone as a failure, so the contradiction is
                // written straight into the 2 x 2 matrix, where row i, column j bounds i - j.
                // Closing adds x - 0 <= 1 and 0 - x <= -3 to x - x <= -2, which is below zero, and
                // so returns false.
                if (row.emptyZone) {
                    zones::raw_t* bounds = s->zone().bounds();
                    zones::dbmInit(bounds, 2);
                    bounds[1 * 2 + 0] = zones::nonStrictBound(1);
                    bounds[0 * 2 + 1] = zones::nonStrictBound(-3);
                    EXPECT_FALSE(zones::dbmClose(bounds, 2));
                }
                return s;
            };
            base::Handle<TCTLExpression> negation = atom->negate();
            GlobalState* s = make();
            // The two answers are not opposites. With the committed guard x < 3 and x up to 10
            // both are true, and for the empty zone both are false.
            EXPECT_EQ(atom->evaluate(s), !row.deadlocked.empty());
            EXPECT_EQ(negation->evaluate(s), !row.live.empty());
            s->release();
            EXPECT_EQ(filtered(*atom, make()), sorted(row.deadlocked));
            EXPECT_EQ(filtered(*negation, make()), sorted(row.live));
            negation = nullptr;
            zones::cddtest::setCollectOnAllocate(false);
            EXPECT_EQ(pools.outstanding(), 0);
        }
    }
}

// An invariant over variables alone fails without emptying the zone: an
// edge whose update breaks its target's invariant leads nowhere, and the
// valuations with no other way out stay deadlocked, beside a clock bound of
// that invariant too, in either order. l0 has no invariant and one edge,
// without guard, to l1; v starts at 0.
TEST_F(DeadlockTest, AnEdgeIntoAnInvariantOverVariablesThatFailsIsNoWayOut) {
    enum Invariant { kVariable, kVariableThenClock, kClockThenVariable };
    struct Case {
        const char* name;
        Invariant invariant;
        bool setsV;  // the edge's update is v = 1
        std::vector<std::vector<constraint_t>> deadlocked;
        std::vector<std::vector<constraint_t>> live;
    };
    // Time only raises x and the edge does not reset it, so once x is past 5 the bound x <= 5 of
    // l1 can never be met.
    const std::vector<constraint_t> beyondFive = {below(0, 1, -5), atMost(1, 0, 10)};
    const Case cases[] = {
        {"v < 1, broken", kVariable, true, {between(1, 0, 10)}, {}},
        {"v < 1, kept", kVariable, false, {}, {between(1, 0, 10)}},
        {"v < 1 && x <= 5, broken", kVariableThenClock, true, {between(1, 0, 10)}, {}},
        {"x <= 5 && v < 1, broken", kClockThenVariable, true, {between(1, 0, 10)}, {}},
        {"v < 1 && x <= 5, kept", kVariableThenClock, false, {beyondFive}, {between(1, 0, 5)}},
        {"x <= 5 && v < 1, kept", kClockThenVariable, false, {beyondFive}, {between(1, 0, 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build([&](fixtures::ProcessSpec& p) {
            // Made anew inside the shape, because each build replaces the model and assigns x and
            // v again.
            const TCTLExpressionHandle variable =
                fixtures::discrete(fixtures::compareInteger(v, fixtures::Compare::Less, 1));
            const TCTLExpressionHandle clock = clockConstraints({atMost(x, 0, 5)});
            p.location("l0");
            p.location("l1").invariant(c.invariant == kVariable            ? variable
                                       : c.invariant == kVariableThenClock ? conjoin(variable, clock)
                                                                           : conjoin(clock, variable));
            fixtures::EdgeSpec& edge = p.edge(0, 1);
            // The update makes v 1, so v < 1 fails on arrival although it holds in the starting
            // state, where v is 0.
            if (c.setsV) edge.update(fixtures::assignInteger(v, 1)).variables({}, {v});
        });
        base::Handle<TCTLExpression> negation = atom->negate();
        GlobalState* s = state(between(1, 0, 10));
        EXPECT_EQ(atom->evaluate(s), !c.deadlocked.empty());
        EXPECT_EQ(negation->evaluate(s), !c.live.empty());
        s->release();
        EXPECT_EQ(filtered(*atom, state(between(1, 0, 10))), sorted(c.deadlocked));
        EXPECT_EQ(filtered(*negation, state(between(1, 0, 10))), sorted(c.live));
        negation = nullptr;
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

TEST_F(DeadlockTest, FiltersReplaceEachStateInPlace) {
    build([](fixtures::ProcessSpec& p) {
        p.location("l0").committedLocation();
        p.edge(0, 0).clockGuard(clockConstraints(between(1, 2, 3)));
    });
    // v serves as a tag, since the edge neither tests nor changes it. The first state splits into
    // x < 2 and 3 < x <= 10, the second lies wholly within the guard and vanishes, and the third
    // stays whole, which gives 1, 1, 3 in list order.
    std::list<GlobalState*> states{state(between(1, 0, 10), 1), state(between(1, 2, 3), 2),
                                   state(between(1, 0, 1), 3)};
    atom->filter(states);
    std::vector<int32_t> values;
    for (GlobalState* s : states) {
        values.push_back(s->integers()[0]);
        s->release();
    }
    EXPECT_EQ(values, (std::vector<int32_t>{1, 1, 3}));
}

TEST_F(DeadlockTest, NegationPrintingAndEvaluationLeaveTheStateAlone) {
    build([](fixtures::ProcessSpec& p) { p.location("l0"); });
    base::Handle<TCTLExpression> negation = atom->negate();
    auto* notDeadlock = dynamic_cast<NotDeadlockExpr*>(negation.get());
    ASSERT_NE(notDeadlock, nullptr);
    base::Handle<TCTLExpression> back = negation->negate();
    auto* deadlock = dynamic_cast<CDDDeadlockExpr*>(back.get());
    ASSERT_NE(deadlock, nullptr);
    // Negating twice gives a new object and not the first atom, but all three formulas share one
    // helper.
    EXPECT_NE(deadlock, atom.get());
    EXPECT_EQ(deadlock->helper(), atom->helper());
    EXPECT_EQ(notDeadlock->helper(), atom->helper());

    std::ostringstream positive, negative;
    atom->print(positive);
    negation->print(negative);
    EXPECT_EQ(positive.str(), "");
    EXPECT_EQ(negative.str(), "not deadlock");
    EXPECT_TRUE(atom->isStateTest());
    EXPECT_FALSE(negation->isStateTest());
    EXPECT_FALSE(atom->isDiscrete() || atom->isConvex() || negation->isDiscrete() || negation->isConvex());

    GlobalState* s = state(between(1, 0, 10));
    searchtest::Seen before = searchtest::see(s, ConstEdgeArray());
    // With no edge at all the whole zone is deadlocked, so there is no live part for the negation
    // to find.
    EXPECT_TRUE(atom->evaluate(s));
    EXPECT_FALSE(negation->evaluate(s));
    searchtest::Seen after = searchtest::see(s, ConstEdgeArray());
    EXPECT_EQ(after.bounds, before.bounds);
    EXPECT_EQ(after.locations, before.locations);
    s->release();
}

TEST_F(DeadlockTest, GuardThatCannotBeEvaluatedLeavesNothingBehind) {
    build([this](fixtures::ProcessSpec& p) {
        p.location("l0");
        // The integer guard throws only when v is 1. For other values it is the constant 1, which
        // leaves x < 3 as the only condition.
        p.edge(0, 0)
            .clockGuard(clockConstraints({below(1, 0, 3)}))
            .guard(fixtures::throwWhen(v, 1, "bad guard", 5, fixtures::constant(1)));
    });
    GlobalState* failing = state({}, 1);
    EXPECT_THROW(atom->helper()->deadlockedZones(failing, [](const zones::raw_t*) {}), CannotEvaluateExpression);
    if (fixtures::PoolAccounting::kActive) {
        // The one object still out is the state this test holds; the count is asked for only where
        // pool accounting is active.
        EXPECT_EQ(pools.outstanding(), 1);
    }
    failing->release();

    // The same atom must answer correctly after the error, here for v = 0, where only x >= 3 is
    // deadlocked.
    EXPECT_EQ(filtered(*atom, state({})), sorted({between(1, 3, -1)}));
}

// A diagram the package refuses (its node for x needs three intervals) is
// given up: the parts come from the difference of zones, as many and the
// same.
TEST_F(DeadlockTest, DiagramTooWideFallsBackToZones) {
    build([](fixtures::ProcessSpec& p) {
        p.location("l0").committedLocation();
        p.edge(0, 0).clockGuard(clockConstraints(between(1, 2, 3)));
    });
    // Taken before the limit is set, as the reference for the fallback. The three intervals of x
    // are those below, within and above the guard 2 <= x <= 3.
    const Zones wide = filtered(*atom, state(between(1, 0, 10)));
    zones::cddtest::setWidthLimit(2);
    EXPECT_EQ(filtered(*atom, state(between(1, 0, 10))), wide);
    EXPECT_EQ(wide, sorted({{below(1, 0, 2)}, {below(0, 1, -3), atMost(1, 0, 10)}}));
    // The atom is still alive here, so its helper may not keep a diagram between calls either.
    EXPECT_EQ(countedNodes(), 0);
}

// Where time may not pass, 0 <= x, y <= 99 without the lines x = 3k + 1 and
// y = 3k + 1 for k up to 32 is 34 * 34 zones, past the limit: an error, with
// the state still in the filter's list and nothing else kept.
TEST_F(DeadlockTest, PartTooLargeIsAnErrorThatLeavesNothingBehind) {
    build([this](fixtures::ProcessSpec& p) {
        // y is declared after x and so becomes clock 2, the index the state's zone uses below.
        const int y = model.clock("y");
        p.location("l0").committedLocation();
        // The 33 lines at 1, 4, ..., 97 cut 0 to 99 into 34 intervals for each clock: x < 1, 1 < x
        // < 4, and so on up to 97 < x <= 99. A deadlocked zone pairs one interval of x with one of
        // y, hence 1156 zones.
        for (int clock : {x, y})
            for (int k = 0; k <= 32; ++k) p.edge(0, 0).clockGuard(clockConstraints(between(clock, 3 * k + 1, 3 * k + 1)));
    });
    GlobalState* s = state({atMost(1, 0, 99), atMost(2, 0, 99)});
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared as well.
    try {
        atom->helper()->deadlockedZones(s, [](const zones::raw_t*) {});
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), search::kDeadlockTooLarge);
    }
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 1);
    }
    EXPECT_EQ(countedNodes(), 0);
    std::list<GlobalState*> states{s};
    EXPECT_THROW(atom->filter(states), RuntimeError);
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.front(), s);
    s->release();
    EXPECT_EQ(countedNodes(), 0);
}

}  // namespace
