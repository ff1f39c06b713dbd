// Models whose zones leave the range the zone library holds exactly: every
// filter that meets ClockBoundsTooLarge lets it pass with every state back in
// its pool, and the constants from which a loop of resets meets it, with
// and without extrapolation.

#include <gtest/gtest.h>

#include "base/OptionKey.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReachabilityFixture.h"
#include "SearchFixture.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "model/fixtures/ModelTest.h"
#include "search/DelayFilter.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/LateStates.h"
#include "search/LazyCopyFilter.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"
#include "search/PriorityFilter.h"
#include "search/QueryFilter.h"
#include "search/SuccessorFilter.h"
#include "search/SuccessorToGlobalStateFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

using namespace reachtest;
using fixtures::atMost;
using fixtures::below;
using fixtures::clockConstraints;

constexpr int32_t K = zones::kMaxConstant;

// P: l0 (x2 <= c) loops back to itself when x2 >= c, resetting x2; x1 is
// never reset, and the edge to l1 compares it with c. Each round adds c to
// x1 - x2, and the delay after it ends at x1 <= x1 - x2 + c.
base::Handle<System> resetLoop(fixtures::HandBuiltSystem& model, int32_t c) {
    const int x1 = model.clock("x1");
    const int x2 = model.clock("x2");
    auto& p = model.process("P");
    p.location("l0").invariant(clockConstraints({atMost(x2, 0, c)}));
    p.location("l1");
    p.edge(0, 0).clockGuard(clockConstraints({atMost(0, x2, -c)})).update(fixtures::resetClock(x2, 0)).resetting({x2});
    p.edge(0, 1).clockGuard(clockConstraints({atMost(x1, 0, c)}));
    return model.buildPrepared();
}

class ClockBounds : public fixtures::ModelTest {
protected:
    void startOver() {
        clearGlobalTables();
        model = fixtures::HandBuiltSystem();
    }

    // A query filter for `formula` on `system` into `sink`, asking a clause
    // whose cut leaves the word loosened above `ceiling` where one is given.
    static void setUpQuery(search::QueryFilter& query, searchtest::StateRecorder& sink, System& system,
                           TCTLExpression& formula, const int32_t* ceiling) {
        query.connect(&sink);
        base::setOption(query, search::keys::SYSTEM, &system);
        base::setOption(query, search::keys::EXPRESSION, &formula);
        if (ceiling != nullptr) base::setOption(query, search::keys::LOOSENED_QUESTIONS, ceiling);
        query.init();
    }
};

// Without extrapolation x1 - x2 grows by c each round, and the delay after
// reset s asks x1 <= (s + 1) c: the first s with (s + 1) c above 2^30 - 2,
// the largest constant of a bound a word holds, fails. Every state is back
// in its pool after it.
TEST_F(ClockBounds, SimulatedResetLoopFailsOnceTheBoundLeavesTheWord) {
    struct Row {
        int32_t c;
        int resetsThatFit;
    };
    const Row rows[] = {{K, 1}, {K / 2, 3}, {1 << 26, 14}, {10000000, 106}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "c = " << row.c);
        startOver();
        base::Handle<System> system = resetLoop(model, row.c);
        // The successor computation of the simulator, which extrapolates
        // nothing.
        TraceReplay simulator(*system);
        const Edge* loop[] = {system->process(0).getEdges()[0].get(), nullptr};
        GlobalState* state = simulator.start(initialOf(*system));
        int resets = 0;
        try {
            for (; resets <= row.resetsThatFit; ++resets) state = simulator.step(state, loop);
            state->release();
            ADD_FAILURE() << "no ClockBoundsTooLarge";
        } catch (const ClockBoundsTooLarge& error) {
            EXPECT_EQ(resets, row.resetsThatFit);
            EXPECT_STREQ(error.what(), "Clock bounds too large for the zone library");
        }
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

std::unique_ptr<pipeline::Connectable> makeLocal() { return search::makeLocalNormalisationFilter(); }
std::unique_ptr<pipeline::Connectable> makeLowerUpper() { return search::makeLULocalNormalisationFilter(); }

// A search extrapolates after each delay. Extrapolation by one constant per
// clock keeps x1 - x2 up to c, so a delay reaches x1 <= 3c before the next
// extrapolation: the search fails from c = (2^30 - 1) / 3 on. Extrapolation
// by lower and upper constants frees x1, which has no lower constant, and
// never fails.
TEST_F(ClockBounds, SearchedResetLoopFailsFromAThirdOfTheWord) {
    struct Row {
        const char* normalisation;
        std::unique_ptr<pipeline::Connectable> (*make)();  // null: the difference normalisation
        int32_t c;
        bool fails;
    };
    const Row rows[] = {
        {"difference", nullptr, 357913940, false}, {"difference", nullptr, 357913941, true},
        {"local", &makeLocal, 357913940, false},   {"local", &makeLocal, 357913941, true},
        {"lower/upper", &makeLowerUpper, K, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.normalisation << ", c = " << row.c);
        startOver();
        base::Handle<System> system = resetLoop(model, row.c);
        SearchRig rig(*system, Order::Queue);
        if (row.make != nullptr) rig.registry.set(search::names::NORMALISATION, row.make);
        bool failed = false;
        try {
            EXPECT_EQ(rig.reaches(everywhere()).size(), 2u);
        } catch (const ClockBoundsTooLarge&) {
            failed = true;
            EXPECT_FALSE(rig.search().canContinue());
        }
        EXPECT_EQ(failed, row.fails);
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

// A step whose guard cut takes a clock past the top of the range:
// y - x = 1073741800 cut by x >= 400000000 puts y's lower bound past the
// top, by x <= 400000000 its upper bound. A step that resets y depends on y
// only through the guard, and the wait after a step that writes no clock
// drops every upper bound: such steps are taken where their successor fits.
// One that keeps y, only claims to write it, or lands where time may not
// pass, meets the limit.
TEST_F(ClockBounds, GuardCutPastTheRangeLoosensOnlyWhatTheStepForgetsAnyway) {
    enum Outcome { Taken, Disabled, Limit };
    struct Row {
        const char* name;
        bool upperCut;     // x <= 400000000 rather than x >= 400000000
        bool resets;       // the update resets y
        bool claimsWrite;  // y is among the clocks the edge writes
        bool yAtMostFive;  // the guard also asks y <= 5: no valuation left
        bool committed;    // the target is committed: no wait after the step
        Outcome outcome;
        // Bounds of the successor after its wait (x = 1, y = 2).
        std::vector<zones::constraint_t> successor;
    };
    const Row rows[] = {
        {"resets y", false, true, true, false, false, Taken, {atMost(2, 1, -400000000), atMost(0, 2, 0)}},
        {"keeps y", false, false, false, false, false, Limit, {}},
        {"writes y on some other path only", false, true, false, false, false, Limit, {}},
        {"guard empty", false, true, true, true, false, Disabled, {}},
        {"resets y, cut from above", true, true, true, false, false, Taken, {atMost(1, 2, 400000000), atMost(2, 1, 0)}},
        {"writes nothing, waits", true, false, false, false, false, Taken,
         {atMost(2, 1, 1073741800), atMost(1, 2, -1073741800)}},
        {"writes nothing, committed target", true, false, false, false, true, Limit, {}},
    };
    // Without a wait after the successor filter (a deadlock question's
    // successors), the step that writes nothing meets the limit.
    for (const bool waitFollows : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << (waitFollows ? "" : ", no wait after the step"));
            const Outcome outcome = !waitFollows && row.upperCut && !row.resets ? Limit : row.outcome;
            startOver();
            const int x = model.clock("x");
            const int y = model.clock("y");
            ASSERT_EQ(x, 1);
            ASSERT_EQ(y, 2);
            auto& p = model.process("P");
            p.location("l0");
            auto& target = p.location("l1");
            if (row.committed) target.committedLocation();
            std::vector<zones::constraint_t> guard = {row.upperCut ? atMost(x, 0, 400000000) : atMost(0, x, -400000000)};
            if (row.yAtMostFive) guard.push_back(atMost(y, 0, 5));
            auto& edge = p.edge(0, 1).clockGuard(clockConstraints(guard));
            if (row.resets) edge.update(fixtures::resetClock(y, 0));
            if (row.claimsWrite) edge.resetting({y});
            base::Handle<System> system = model.buildPrepared();
            TraceReplay simulator(*system, waitFollows);
            GlobalState* start = initialOf(*system);
            ASSERT_TRUE(fixtures::setZone(*start, {atMost(x, y, -1073741800), atMost(y, x, 1073741800)}));
            const Edge* step[] = {system->process(0).getEdges()[0].get(), nullptr};
            try {
                GlobalState* next = simulator.step(start, step);
                if (outcome == Taken) {
                    ASSERT_NE(next, nullptr);
                    const zones::raw_t* bounds = next->zone().bounds();
                    const int dim = next->zone().dimension();
                    for (const zones::constraint_t& c : row.successor)
                        EXPECT_EQ(bounds[c.i * dim + c.j], c.bound) << c.i << " " << c.j;
                    // Every successor waited: no clock is bounded above.
                    EXPECT_EQ(bounds[x * dim], zones::kInfinity);
                    EXPECT_EQ(bounds[y * dim], zones::kInfinity);
                } else {
                    EXPECT_EQ(outcome, Disabled);
                    EXPECT_EQ(next, nullptr);
                }
                if (next != nullptr) next->release();
            } catch (const ClockBoundsTooLarge&) {
                EXPECT_EQ(outcome, Limit);
            }
            EXPECT_EQ(pools.outstanding(), 0);
        }
    }
}

// The same cut where the clock it takes past the top is another than the
// one the step writes: z - x = 1073741800 (and y = z) cut by
// x <= 400000000 bounds z past the top from above, and forgetting y, which the step sets to
// 400000000, leaves that bound. The wait after the step drops it: the
// successor, y set and waited on, is made from the cut in 64 bits. Where no wait follows or time
// may not pass where the step lands (a committed or urgent target), no
// loosening bears the cut out: a search that leaves out states past the
// range leaves the successor out, and any other meets the limit.
TEST_F(ClockBounds, GuardCutPastTheRangeThatNoForgettingBringsWithinIsWaitedOnOrLeftOut) {
    enum Outcome { Taken, LeftOut, Limit };
    struct Row {
        const char* name;
        bool resets;       // the update resets y
        bool committed;    // the target is committed
        bool waitFollows;  // the delay filter waits on the successor
        Outcome outcome;   // where the search leaves out states past the range
    };
    const Row rows[] = {
        {"resets y, waited on", true, false, true, Taken},
        {"resets y, no wait", true, false, false, LeftOut},
        {"resets y, committed target", true, true, true, LeftOut},
        {"writes nothing, committed target", false, true, true, LeftOut},
    };
    for (const Row& row : rows) {
        for (const bool leavesOut : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.name << (leavesOut ? "" : ", nothing left out"));
            const Outcome outcome = row.outcome == LeftOut && !leavesOut ? Limit : row.outcome;
            startOver();
            const int x = model.clock("x");
            const int y = model.clock("y");
            const int z = model.clock("z");
            auto& p = model.process("P");
            p.location("l0");
            auto& target = p.location("l1");
            if (row.committed) target.committedLocation();
            auto& edge = p.edge(0, 1).clockGuard(clockConstraints({atMost(x, 0, 400000000)}));
            if (row.resets) edge.update(fixtures::resetClock(y, 400000000)).resetting({y});
            base::Handle<System> system = model.buildPrepared();

            search::SuccessorFilter successor;
            searchtest::ItemRecorder sink(searchtest::ItemRecorder::Owns::EveryState);
            successor.connect(&sink);
            base::setOption(successor, search::keys::SYSTEM, system.get());
            search::LateStates late(-1);
            if (leavesOut) base::setOption(successor, search::keys::LATE_STATES, &late);
            successor.setWaitFollows(row.waitFollows);
            successor.init();
            GlobalState* start = fixtures::makeState(*system, {0});
            ASSERT_TRUE(fixtures::setZone(
                *start, {atMost(z, x, 1073741800), atMost(x, z, -1073741800), atMost(y, z, 0), atMost(z, y, 0)}));
            const Edge* step[] = {system->process(0).getEdges()[0].get(), nullptr};
            search::TransitionItem item{start, model::ConstEdgeArray(step)};
            try {
                const bool passed = successor.put(&item);
                EXPECT_EQ(passed, outcome == Taken);
                EXPECT_EQ(late.any(), outcome == LeftOut);
                if (outcome == Taken) {
                    ASSERT_EQ(sink.seen.size(), 1u);
                    const std::vector<int32_t>& bounds = sink.seen.front().bounds;
                    const int dim = 4;
                    // y = 400000000 at the step, taken while x <= 400000000;
                    // then waited on: no upper bound, differences kept.
                    EXPECT_EQ(bounds[y * dim + x], zones::nonStrictBound(400000000));
                    EXPECT_EQ(bounds[x * dim + y], zones::nonStrictBound(0));
                    EXPECT_EQ(bounds[z * dim + y], zones::nonStrictBound(1073741800));
                    EXPECT_EQ(bounds[z * dim + x], zones::nonStrictBound(1073741800));
                    EXPECT_EQ(bounds[x * dim], zones::kInfinity);
                    EXPECT_EQ(bounds[z * dim], zones::kInfinity);
                }
            } catch (const ClockBoundsTooLarge&) {
                EXPECT_EQ(outcome, Limit);
            }
            successor.finish();
            EXPECT_EQ(pools.outstanding(), 0);
        }
    }
}

// A fastest trace's state whose clocks run ahead of the time: y - x =
// 1073741800 with x the time since the start, waiting in a location under
// x <= 400000000, which bounds y past the top of the range whatever time is
// left out. Without the model's largest constant the limit passes on; with
// it, the search goes on through the state loosened at that constant: y
// above it, freed, z (z - x = 200000000) straddling it, kept beside x, and
// the time's lower bounds kept exactly, its upper ones dropped.
TEST_F(ClockBounds, InvariantCutOfClocksAheadOfTheTimeGoesOnLoosenedAtTheCeiling) {
    const int x = model.clock("x");
    const int y = model.clock("y");
    const int z = model.clock("z");
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    auto& p = model.process("P");
    p.location("l0").invariant(clockConstraints({atMost(x, 0, 400000000)}));
    p.edge(0, 0);
    base::Handle<System> system = model.buildPrepared();
    constexpr int32_t kCeiling = 400000000;
    for (const bool withCeiling : {false, true}) {
        SCOPED_TRACE(withCeiling ? "with the ceiling" : "without it");
        search::DelayFilter delay;
        searchtest::ItemRecorder sink(searchtest::ItemRecorder::Owns::EveryState);
        delay.connect(&sink);
        search::LateStates late(tau);
        if (withCeiling) late.setCeiling(kCeiling);
        base::setOption(delay, search::keys::LATE_STATES, &late);
        delay.init();
        GlobalState* state = fixtures::makeState(*system, {0});
        ASSERT_TRUE(fixtures::setZone(*state, {atMost(y, x, 1073741800), atMost(x, y, -1073741800),
                                               atMost(z, x, 200000000), atMost(x, z, -200000000),
                                               atMost(tau, x, 0), atMost(x, tau, 0), atMost(x, 0, 0)}));
        const Edge* step[] = {system->process(0).getEdges()[0].get(), nullptr};
        search::TransitionItem item{state, model::ConstEdgeArray(step)};
        if (!withCeiling) {
            EXPECT_THROW(delay.put(&item), ClockBoundsTooLarge);
        } else {
            EXPECT_TRUE(delay.put(&item));
            ASSERT_EQ(sink.seen.size(), 1u);
            const int dim = 5;
            const std::vector<int32_t>& b = sink.seen.front().bounds;
            EXPECT_EQ(b[x * dim + tau], zones::nonStrictBound(0));
            EXPECT_EQ(b[tau], zones::nonStrictBound(0));
            EXPECT_EQ(b[tau * dim + x], zones::kInfinity);
            EXPECT_EQ(b[tau * dim], zones::kInfinity);
            EXPECT_EQ(b[y * dim], zones::kInfinity);
            EXPECT_EQ(b[y], zones::strictBound(-kCeiling));
            EXPECT_EQ(b[y * dim + x], zones::kInfinity);
            EXPECT_EQ(b[z * dim + x], zones::nonStrictBound(200000000));
            EXPECT_EQ(b[x * dim + z], zones::nonStrictBound(-200000000));
            EXPECT_EQ(b[x * dim], zones::nonStrictBound(kCeiling));
            EXPECT_EQ(b[z * dim], zones::nonStrictBound(kCeiling + 200000000));
            EXPECT_TRUE(late.any());
        }
        delay.finish();
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

// Where the successor of a state whose zone holds x - y <= K and y - z <= K
// meets z <= K, which makes x <= 3K.
enum class Place { Guard, Invariant, Query };

struct ChainRow {
    const char* name;
    Place place;
};

void PrintTo(const ChainRow& row, std::ostream* out) { *out << row.name; }

class ClockBoundsInTheChain : public fixtures::ModelTest, public ::testing::WithParamInterface<ChainRow> {};

TEST_P(ClockBoundsInTheChain, EveryStateGoesBackToItsPool) {
    const Place place = GetParam().place;
    const int x = model.clock("x");
    const int y = model.clock("y");
    const int z = model.clock("z");
    const TCTLExpressionHandle zBelowK = clockConstraints({atMost(z, 0, K)});
    auto& p = model.process("P");
    p.location("l0");
    auto& target = p.location("l1");
    if (place == Place::Invariant) target.invariant(zBelowK);
    auto& edge = p.edge(0, 1);
    // The wait after a step would drop the guard's upper bounds, and with
    // them the one past the range: the step lands where time may not pass.
    if (place == Place::Guard) {
        edge.clockGuard(zBelowK);
        target.committedLocation();
    }
    base::Handle<System> system = model.buildPrepared();
    const TCTLExpressionHandle query = place == Place::Query ? zBelowK : everywhere();

    search::TransitionFilter transition;
    search::LazyCopyFilter copy;
    search::SuccessorFilter successor;
    search::DelayFilter delay;
    search::SuccessorToGlobalStateFilter toState;
    search::QueryFilter queryFilter;
    searchtest::StateRecorder sink(false);
    transition.connect(&copy);
    copy.connect(&successor);
    successor.connect(&delay);
    delay.connect(&toState);
    toState.connect(&queryFilter);
    queryFilter.connect(&sink);
    pipeline::Connectable* members[] = {&transition, &copy, &successor, &delay, &toState, &queryFilter};
    for (pipeline::Connectable* member : members) {
        base::setOption(*member, search::keys::SYSTEM, system.get());
        base::setOption(*member, search::keys::EXPRESSION, query.get());
    }
    for (pipeline::Connectable* member : members) member->init();

    GlobalState* state = fixtures::makeState(*system, {0});
    ASSERT_TRUE(fixtures::setZone(*state, {atMost(x, y, K), atMost(y, z, K)}));
    EXPECT_THROW(transition.put(state), ClockBoundsTooLarge);
    EXPECT_TRUE(sink.seen.empty());
}

const ChainRow kChainRows[] = {{"Guard", Place::Guard}, {"Invariant", Place::Invariant}, {"Query", Place::Query}};

INSTANTIATE_TEST_SUITE_P(Places, ClockBoundsInTheChain, ::testing::ValuesIn(kChainRows),
                         [](const ::testing::TestParamInfo<ChainRow>& info) { return info.param.name; });

// A clause whose cut of a state leaves the word, where none of its
// valuations lies within the range, holds not where another clause holds
// within the range: what it holds past the range is no state the server can
// report (a find replayed over exact zones asks it of the find's state).
// Alone, it meets the limit as before: the state has no part to report.
// Asked of the cut loosened above the largest constant
// (keys::LOOSENED_QUESTIONS), it holds as it does for the exact valuations,
// past the range too, and the loosened part goes on.
// y - x = 1073741800 with x >= c puts y past 1073741822, the top of the
// range, from c = 23 on.
TEST_F(ClockBounds, QueryClauseThatHoldsOnlyPastTheRangeYieldsToOneWithinIt) {
    const int x = model.clock("x");
    const int y = model.clock("y");
    model.process("P").location("l0");
    base::Handle<System> system = model.buildPrepared();
    // y - x = 1073741800 leaves x at most 22 within the range.
    const struct {
        int32_t c;
        bool beside;  // x >= c || x <= 5 rather than x >= c alone
        bool throws;
        bool passes;
    } rows[] = {{22, false, false, true}, {23, false, true, false}, {30, false, true, false},
                {22, true, false, true},  {23, true, false, true},  {30, true, false, true}};
    for (const bool loosened : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "x >= " << row.c << (row.beside ? " || x <= 5" : "")
                                            << (loosened ? ", loosened" : ""));
            TCTLExpressionHandle late = clockConstraints({atMost(0, x, -row.c)});
            const TCTLExpressionHandle formula =
                row.beside ? TCTLExpressionHandle(new OrExpr(late, clockConstraints({atMost(x, 0, 5)}))) : late;
            search::QueryFilter query;
            searchtest::StateRecorder sink(false);
            // The largest constant of the model (none) and the formula.
            const int32_t ceiling = 30;
            setUpQuery(query, sink, *system, *formula, loosened ? &ceiling : nullptr);
            GlobalState* state = fixtures::makeState(*system, {0});
            ASSERT_TRUE(fixtures::setZone(*state, {atMost(x, y, -1073741800), atMost(y, x, 1073741800)}));
            if (row.throws && !loosened)
                EXPECT_THROW(query.put(state), ClockBoundsTooLarge);
            else
                EXPECT_NO_THROW(query.put(state));
            EXPECT_EQ(!sink.seen.empty(), row.passes || loosened);
        }
    }
    EXPECT_EQ(pools.outstanding(), 0);
}

// A clause cut past the word, asked loosened (keys::LOOSENED_QUESTIONS):
// y - x = 1073741800 with x >= 30 puts y past the top, beside `free` clocks
// that nothing reads, each anywhere from 0 on, on both sides of the
// ceiling; and with the fastest trace's time, x reset at T = 1073741820
// (x - t = -T, t - x <= T), x < 4 bounds the time past the top. With x, or
// y, that is 1, 10, 11 or 14 clocks across the ceiling. The clause
// holds once, whatever the number of clocks across the ceiling, and the
// state passed on keeps the least time, T in the second, its upper bounds
// dropped.
TEST_F(ClockBounds, QueryClauseCutPastTheWordHoldsLoosenedWhateverTheClocksAcrossTheCeiling) {
    constexpr int32_t kTime = 1073741820;
    for (const bool timed : {false, true}) {
        for (const int free : {0, 9, 10, 13}) {
            SCOPED_TRACE(testing::Message() << free << " free clocks" << (timed ? ", timed" : ""));
            startOver();
            const int x = model.clock("x");
            const int y = model.clock("y");
            for (int k = 0; k < free; ++k) model.clock("c" + std::to_string(k));
            const int tau = timed ? model.clock("#tau") : -1;
            if (timed) ClockInfo::setHiddenClock(tau);
            model.process("P").location("l0");
            base::Handle<System> system = model.buildPrepared();
            const TCTLExpressionHandle formula =
                timed ? clockConstraints({below(x, 0, 4)}) : clockConstraints({atMost(0, x, -30)});
            search::QueryFilter query;
            searchtest::StateRecorder sink(false);
            const int32_t ceiling = 30;
            setUpQuery(query, sink, *system, *formula, &ceiling);
            GlobalState* state = fixtures::makeState(*system, {0});
            if (timed)
                ASSERT_TRUE(fixtures::setZone(*state, {atMost(x, tau, -kTime), atMost(tau, x, kTime)}));
            else
                ASSERT_TRUE(fixtures::setZone(*state, {atMost(x, y, -1073741800), atMost(y, x, 1073741800)}));
            EXPECT_NO_THROW(query.put(state));
            ASSERT_EQ(sink.seen.size(), 1u);
            const std::vector<int32_t>& b = sink.seen.front().bounds;
            const int dim = ClockInfo::size();
            if (timed) {
                EXPECT_EQ(b[tau], zones::nonStrictBound(-kTime));
                EXPECT_EQ(b[tau * dim + x], zones::kInfinity);
                EXPECT_EQ(b[x * dim], zones::strictBound(4));
            } else {
                EXPECT_EQ(b[x], zones::nonStrictBound(-30));
                EXPECT_EQ(b[y], zones::strictBound(-ceiling));
            }
        }
    }
    EXPECT_EQ(pools.outstanding(), 0);
}

// The zone x - y <= K, y - z <= K, z <= K, x <= 2K fits, but extrapolating
// x and y at K drops x <= 2K and y <= 2K, and the closure that follows
// derives x <= 3K again from what is kept.
TEST_F(ClockBounds, NormalisationGivesTheStateBackBeforeTheErrorLeaves) {
    struct Row {
        const char* name;
        std::unique_ptr<pipeline::Connectable> (*make)();
    };
    const Row rows[] = {{"difference", []() -> std::unique_ptr<pipeline::Connectable> { return search::makeNormalisationFilter(); }},
                        {"local", &makeLocal},
                        {"lower/upper", &makeLowerUpper}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startOver();
        const int x = model.clock("x");
        const int y = model.clock("y");
        const int z = model.clock("z");
        auto& p = model.process("P");
        // Lower and upper constants K for all three clocks.
        p.location("l0").invariant(clockConstraints({atMost(x, 0, K), atMost(y, 0, K), atMost(z, 0, K)}));
        p.edge(0, 0).clockGuard(clockConstraints({atMost(0, x, -K), atMost(0, y, -K), atMost(0, z, -K)}));
        base::Handle<System> system = model.buildPrepared();
        search::NormalisationInfo info;
        system->accept(&info);

        std::unique_ptr<pipeline::Connectable> normaliser(row.make());
        auto* filter = dynamic_cast<search::TransitionToTransitionFilter*>(normaliser.get());
        ASSERT_NE(filter, nullptr);
        searchtest::ItemRecorder sink(searchtest::ItemRecorder::Owns::EveryState);
        filter->connect(&sink);
        base::setOption(*normaliser, search::keys::SYSTEM, system.get());
        base::setOption(*normaliser, search::keys::EXPRESSION_INFO, &info);
        normaliser->init();

        GlobalState* state = fixtures::makeState(*system, {0});
        ASSERT_TRUE(fixtures::setZone(
            *state, {atMost(x, y, K), atMost(y, z, K), atMost(z, 0, K), {x, 0, zones::nonStrictBound(2 * K)}}));
        search::TransitionItem item{state, search::emptyEdgeArray()};
        EXPECT_THROW(filter->put(&item), ClockBoundsTooLarge);
        EXPECT_TRUE(sink.seen.empty());
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

// The source x1 >= K, x2 - x1 >= K; edge 0 (priority 0) is enabled where
// x3 - x2 < K, so edge 1 (priority 1) gets the part x3 - x2 >= K, which
// holds x3 >= 3K.
TEST_F(ClockBounds, PriorityCutBeyondTheWordGivesEverythingBack) {
    const int x1 = model.clock("x1");
    const int x2 = model.clock("x2");
    const int x3 = model.clock("x3");
    auto& p = model.process("P").locationsNamed(1);
    const int first = ChannelInfo::add(false, false, "first", 0);
    const int second = ChannelInfo::add(false, false, "second", 1);
    p.edge(0, 0).clockGuard(clockConstraints({below(x3, x2, K)})).sendOn(first);
    p.edge(0, 0).sendOn(second);
    base::Handle<System> system = model.buildPrepared();
    search::PriorityFilter filter;
    base::setOption(filter, search::keys::SYSTEM, system.get());
    filter.init();
    searchtest::ItemRecorder sink(searchtest::ItemRecorder::Owns::EveryState);
    filter.connect(&sink);

    GlobalState* state = fixtures::makeState(*system, {0});
    ASSERT_TRUE(fixtures::setZone(*state, {atMost(0, x1, -K), atMost(x1, x2, -K)}));
    const Edge* buffer[2] = {nullptr, nullptr};
    for (int k : {0, 1}) {
        buffer[0] = searchtest::edgeOf(*system, 0, k);
        search::TransitionItem item{state, buffer};
        ASSERT_TRUE(filter.put(&item));
    }
    buffer[0] = nullptr;
    search::TransitionItem end{state, buffer};
    EXPECT_THROW(filter.put(&end), ClockBoundsTooLarge);
    EXPECT_EQ(pools.outstanding(), 0);
    int onList = 0;
    for (zones::fednode_t* node = filter.nodePool().free; node != nullptr; node = node->next) ++onList;
    EXPECT_EQ(onList, static_cast<int>(filter.nodePool().allocated));
}

}  // namespace
