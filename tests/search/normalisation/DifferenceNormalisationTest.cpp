// The split stages, the extrapolation that keeps zones on their side of every
// difference constraint, and the compound that chains them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "NormalisationFixture.h"
#include "base/Bug.h"
#include "model/RuntimeError.h"
#include "model/ClockExpr.h"
#include "search/normalisation/DifferenceNormalisation.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationFilter.h"

using namespace model;

using base::Bug;

namespace {

using namespace fixtures;
using namespace normtest;
using search::BasicNormFilter;
using search::NormalisationFilter;
using search::NormalisationInfo;
using search::SplitFilter;
using zones::constraint_t;
using zones::kNoConstant;

// Takes the zone by value, so the caller's zone stays whole and can be cut again on the other
// side.
Zone constrained(Zone zone, int dim, const constraint_t& c) {
    zones::dbmConstrain(zone.data(), dim, c.i, c.j, c.bound);
    return zone;
}

// Swaps the clocks and negates the bound: the complement of x - y <= 2 is y - x < -2. Together the
// two cover every valuation and share none.
constraint_t complementOf(const constraint_t& c) { return {c.j, c.i, zones::boundNegation(c.bound)}; }

// Whether every valuation of the zone satisfies the constraint.
bool within(const Zone& zone, int dim, const constraint_t& c) {
    // One entry is enough because a closed zone holds the tightest bound in it. A zone that is not
    // closed could satisfy the constraint and still be answered with false.
    return zone[static_cast<size_t>(c.i * dim + c.j)] <= c.bound;
}

// The split stages as stages that call each other: the stage of the last
// constraint first, at a cut the constraint side through the rest before the
// complement side.
bool referenceSplit(Zone zone, int dim, const std::vector<constraint_t>& constraints, size_t stages,
                    std::vector<Zone>& out, const std::vector<bool>& answers) {
    // Past the last stage the zone is output. The reply is scripted by its position in the output,
    // and positions beyond the script answer true, as the recorder does.
    if (stages == 0) {
        out.push_back(zone);
        return out.size() - 1 < answers.size() ? answers[out.size() - 1] : true;
    }
    const constraint_t& c = constraints[stages - 1];
    // The zone lies wholly on the complement side: its bound exceeds the constraint and the
    // opposite entry is already within the negated bound. For x - y <= 2, a zone with x - y in [3,
    // 5] passes this test. One with x - y in [0, 5] passes neither this nor the next and is cut.
    const bool inComplement = zone[static_cast<size_t>(c.i * dim + c.j)] > c.bound &&
                              zone[static_cast<size_t>(c.j * dim + c.i)] <= zones::boundNegation(c.bound);
    const bool inConstraint = zone[static_cast<size_t>(c.j * dim + c.i)] > zones::boundNegation(c.bound) &&
                              zone[static_cast<size_t>(c.i * dim + c.j)] <= c.bound;
    if (inComplement || inConstraint) return referenceSplit(zone, dim, constraints, stages - 1, out, answers);
    // Both halves run before the answers are combined. Written as one || expression, a true first
    // half would skip the second and its zones would be missing from `out`.
    const bool first = referenceSplit(constrained(zone, dim, c), dim, constraints, stages - 1, out, answers);
    const bool second = referenceSplit(constrained(zone, dim, complementOf(c)), dim, constraints, stages - 1, out, answers);
    return first || second;
}

// Supplies two small systems, one without clock comparisons and one whose only guard the test
// chooses, and the recorder that receives what the filters output.
class DifferenceNormalisationTest : public ThreeClockTest {
protected:
    // One process of one location that compares nothing.
    base::Handle<System> plainSystem() {
        model.process("P").location("l");
        return model.buildPrepared();
    }

    // One process of one location with a loop guarded by `guard`.
    base::Handle<System> loopGuardedBy(TCTLExpressionHandle guard) {
        auto& p = model.process("P");
        p.location("l");
        p.edge(0, 0).clockGuard(std::move(guard));
        return model.buildPrepared();
    }

    // Stands behind the filter under test. It keeps the zones in order of arrival; `answers`
    // scripts its replies, and `throwAt` makes it throw at that arrival, counted from 1, with 0
    // for not at all.
    ZoneRecorder sink;
};

TEST_F(DifferenceNormalisationTest, AZoneAcrossAConstraintLeavesAsTwoStatesConstraintSideFirst) {
    base::Handle<System> system = plainSystem();
    const constraint_t c = atMost(x, y, 2);
    SplitFilter split({c}, &sink);
    split.init();
    // x - y lies in [0, 5], so the constraint cuts it into [0, 2] and (2, 5].
    const Zone across = zoneFrom(4, {atMost(x, y, 5), atMost(y, x, 0)});
    EXPECT_TRUE(pass(split, stateWith(*system, {0}, across)));
    ASSERT_EQ(sink.zones.size(), 2u);
    EXPECT_EQ(sink.zones[0], constrained(across, 4, c));
    EXPECT_EQ(sink.zones[1], constrained(across, 4, below(y, x, -2)));

    // Wholly inside or wholly outside: unchanged, one state.
    sink.zones.clear();
    // Here x - y lies in [0, 2], within the constraint, and in the next zone in [3, 5], beyond it.
    const Zone inside = zoneFrom(4, {atMost(x, y, 2), atMost(y, x, 0)});
    const Zone outside = zoneFrom(4, {atMost(x, y, 5), atMost(y, x, -3)});
    pass(split, stateWith(*system, {0}, inside));
    pass(split, stateWith(*system, {0}, outside));
    EXPECT_EQ(sink.zones, (std::vector<Zone>{inside, outside}));
}

TEST_F(DifferenceNormalisationTest, ThreeIndependentConstraintsCutABoxIntoEight) {
    const int u = model.clock("u");
    const int v = model.clock("v");
    const int w = model.clock("w");
    base::Handle<System> system = plainSystem();
    const std::vector<constraint_t> constraints = {atMost(x, y, 0), atMost(z, u, 0), atMost(v, w, 0)};
    SplitFilter split(constraints, &sink);
    split.init();
    std::vector<constraint_t> box;
    for (int clock : {x, y, z, u, v, w}) box.push_back(atMost(clock, 0, 10));
    // Six clocks and the reference clock make dimension 7. Each constraint has a pair of clocks to
    // itself, so no cut decides another and all 2 * 2 * 2 parts are non-empty.
    const Zone zone = zoneFrom(7, box);
    pass(split, stateWith(*system, {0}, zone));
    ASSERT_EQ(sink.zones.size(), 8u);
    for (size_t n = 0; n < 8; ++n) {
        // The last constraint is met first, so it is the slowest to change.
        Zone expected = zone;
        for (size_t k = 0; k < 3; ++k) {
            // Reads n as three binary digits, the highest for the last constraint. For n = 3,
            // binary 011, the part is on the constraint side of constraints[2] and on the
            // complement side of constraints[1] and constraints[0].
            const bool complement = ((n >> (2 - k)) & 1) != 0;
            const constraint_t& c = constraints[2 - k];
            expected = constrained(expected, 7, complement ? complementOf(c) : c);
        }
        EXPECT_EQ(sink.zones[n], expected) << n;
    }
}

// Compares the filter with the recursive reference in three respects: the zones, their order, and
// the combined answer.
TEST_F(DifferenceNormalisationTest, SplitsMatchStagesCallingEachOtherOnRandomZones) {
    base::Handle<System> system = plainSystem();
    std::mt19937 random(7);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        std::vector<constraint_t> constraints;
        for (int n = pick(1, 5); n > 0; --n) {
            const int i = pick(1, 3);
            // Picks one of the two other clocks, so a constraint does not compare a clock with
            // itself: for i = 3 the result is 1 or 2.
            const int j = 1 + (i + pick(0, 1)) % 3;
            constraints.push_back({i, j, pick(-8, 8)});
        }
        std::vector<constraint_t> shape;
        for (int clock = 1; clock <= 3; ++clock) {
            shape.push_back(atMost(clock, 0, pick(2, 9)));
            // Lower bounds reach at most 2 and upper bounds start at 2, so the box always holds a
            // point and no round has to be skipped.
            shape.push_back(atMost(0, clock, -pick(0, 2)));
        }
        const Zone zone = zoneFrom(4, shape);
        sink = ZoneRecorder();
        // About one reply in four is true, so that both combined answers can occur. Five
        // constraints may give more than eight parts; the later ones are answered with true.
        for (int n = 0; n < 8; ++n) sink.answers.push_back(pick(0, 3) == 0);
        std::vector<Zone> expected;
        const bool expectedAnswer = referenceSplit(zone, 4, constraints, constraints.size(), expected, sink.answers);
        SplitFilter split(constraints, &sink);
        split.init();
        EXPECT_EQ(pass(split, stateWith(*system, {0}, zone)), expectedAnswer) << round;
        EXPECT_EQ(sink.zones, expected) << round;
    }
}

// Splits a random zone, extrapolates each part and checks that it is still on the side where it
// was. The same part is also extrapolated without the protection, to show that the protection was
// needed.
TEST_F(DifferenceNormalisationTest, ExtrapolationNeverCrossesAConstraintItsInputDidNotCross) {
    base::Handle<System> system = plainSystem();
    std::mt19937 random(11);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int crossingsPrevented = 0;
    for (int round = 0; round < 300; ++round) {
        NormalisationInfo info;
        for (int clock = 1; clock <= 3; ++clock) {
            // A quarter of the bounds are left out, so clocks without a constant are covered too.
            info.lowerBounds[static_cast<size_t>(clock)] = pick(0, 3) == 0 ? kNoConstant : pick(0, 6);
            info.upperBounds[static_cast<size_t>(clock)] = pick(0, 3) == 0 ? kNoConstant : pick(0, 6);
        }
        for (int n = pick(1, 4); n > 0; --n) {
            const int i = pick(1, 3);
            info.differences.insert({i, 1 + (i + pick(0, 1)) % 3, pick(-12, 12)});
        }
        std::vector<constraint_t> shape;
        for (int clock = 1; clock <= 3; ++clock) {
            shape.push_back(atMost(clock, 0, pick(0, 20)));
            shape.push_back(atMost(0, clock, -pick(0, 20)));
            // Links the clocks in a ring, 1 to 2, 2 to 3 and 3 to 1. These bounds can contradict
            // the box, which is where the empty zones skipped below come from.
            shape.push_back(atMost(clock, 1 + clock % 3, pick(-10, 10)));
        }
        Zone zone = zoneFrom(4, shape);
        if (zone[0] < zones::kLeZero) continue;  // empty

        // The splits put each part on one side of every constraint.
        ZoneRecorder parts;
        SplitFilter split({info.differences.begin(), info.differences.end()}, &parts);
        split.init();
        pass(split, stateWith(*system, {0}, zone));
        // Built from the same info as the splits, so both work on the same set of differences.
        BasicNormFilter basic(info, &sink);
        for (const Zone& part : parts.zones) {
            sink.zones.clear();
            pass(basic, stateWith(*system, {0}, part));
            const Zone& result = sink.zones.at(0);
            Zone plain = part;
            zones::dbmExtrapolateMax(plain.data(), 4, basic.maxBounds().data());
            for (const constraint_t& c : info.differences) {
                // The side is taken from the part before extrapolation. After the splits a part
                // that is not within c must be within its complement, which the assertion below
                // confirms.
                const constraint_t side = within(part, 4, c) ? c : complementOf(c);
                ASSERT_TRUE(within(part, 4, side));
                EXPECT_TRUE(within(result, 4, side)) << round;
                // Counts the cases where plain extrapolation leaves the side. Without any, the
                // rounds would pass even if the filter did nothing about differences.
                if (!within(plain, 4, side)) ++crossingsPrevented;
            }
            // Never smaller than the input.
            EXPECT_TRUE((zones::dbmRelation(result.data(), part.data(), 4) & zones::Superset) != 0);
        }
    }
    // The extrapolation alone would have crossed constraints.
    EXPECT_GT(crossingsPrevented, 0);
}

TEST_F(DifferenceNormalisationTest, TheExtrapolatedZoneIsCutByTheConstraintAgain) {
    base::Handle<System> system = loopGuardedBy(clockConstraints({atMost(x, y, 2)}));
    NormalisationFilter filter;
    wire(filter, system.get(), nullptr, &sink);
    // x - y in [1, 2] with y >= 19: inside the constraint, far beyond x's
    // constant 2.
    const Zone zone = zoneFrom(4, {atMost(x, y, 2), atMost(y, x, -1), atMost(0, y, -19), atMost(z, 0, 0)});
    pass(filter, stateWith(*system, {0}, zone));
    ASSERT_EQ(sink.zones.size(), 1u);

    Zone extrapolated = zone;
    zones::dbmFreeClock(extrapolated.data(), 4, z);  // compared nowhere
    const std::vector<int32_t> max = {0, 2, kNoConstant, kNoConstant};
    zones::dbmExtrapolateMax(extrapolated.data(), 4, max.data());
    // Makes sure the example bites: y >= 19 and x >= y + 1 put x at 20 or more, past its constant
    // 2, so extrapolation alone gives up the bound on x - y and the final cut has to restore it.
    EXPECT_FALSE(within(extrapolated, 4, atMost(x, y, 2)));
    EXPECT_EQ(sink.zones[0], constrained(extrapolated, 4, atMost(x, y, 2)));
}

// The constants come from three places: 4 for x from the invariant, 6 for y from the guard y >= 6,
// and 2 for z from the property. No clock differences are compared, so no splitting or cutting is
// expected.
TEST_F(DifferenceNormalisationTest, WithoutDifferencesItIsMaximalExtrapolationOfTheReducedZone) {
    auto& p = model.process("P");
    p.location("l").invariant(clockConstraints({atMost(x, 0, 4)}));
    p.edge(0, 0).clockGuard(clockConstraints({atMost(0, y, -6)})).resetting({x});
    base::Handle<System> system = model.buildPrepared();
    // The property mentions z: active everywhere, extrapolated with 2.
    NormalisationInfo property;
    // The info gathers its constants by visiting the expression.
    clockConstraints({atMost(z, 0, 2)})->accept(&property);
    NormalisationFilter filter;
    wire(filter, system.get(), &property, &sink);
    const Zone zone = zoneFrom(4, {atMost(x, 0, 3), atMost(0, y, -8), atMost(z, 0, 5), atMost(0, z, -5)});
    pass(filter, stateWith(*system, {0}, zone));
    Zone expected = zone;
    const std::vector<int32_t> max = {0, 4, 6, 2};
    zones::dbmExtrapolateMax(expected.data(), 4, max.data());
    EXPECT_EQ(sink.zones.at(0), expected);

    // Without the property z is freed instead.
    NormalisationInfo none;
    filter.setOption(search::keys::EXPRESSION_INFO, &none);
    // A new property takes effect through init, which works out the constants again; z then has
    // none and is freed before extrapolation.
    filter.init();
    pass(filter, stateWith(*system, {0}, zone));
    Zone reduced = zone;
    zones::dbmFreeClock(reduced.data(), 4, z);
    const std::vector<int32_t> withoutZ = {0, 4, 6, kNoConstant};
    zones::dbmExtrapolateMax(reduced.data(), 4, withoutZ.data());
    // The sink was not cleared, so the first result is still at index 0 and the new one follows
    // it.
    ASSERT_EQ(sink.zones.size(), 2u);
    EXPECT_EQ(sink.zones[1], reduced);
}

TEST_F(DifferenceNormalisationTest, EveryInitBuildsOneFreshChain) {
    base::Handle<System> system = loopGuardedBy(clockConstraints({atMost(x, y, 2)}));
    NormalisationFilter filter;
    wire(filter, system.get(), nullptr, &sink);
    // The filter is already wired and usable here; repeated initialising must leave one working
    // chain that still cuts the zone into two.
    filter.init();
    filter.init();
    const Zone across = zoneFrom(4, {atMost(x, y, 5), atMost(y, x, 0), atMost(x, 0, 3)});
    pass(filter, stateWith(*system, {0}, across));
    EXPECT_EQ(sink.zones.size(), 2u);
    filter.finish();
}

TEST_F(DifferenceNormalisationTest, AModelWithTooManyDifferencesLeavesTheFilterWithoutAChain) {
    base::Handle<System> small = plainSystem();
    NormalisationFilter filter;
    // Gives the filter a working chain first, so that the refusal below is tested on a filter that
    // has something to lose.
    wire(filter, small.get(), nullptr, &sink);
    model = HandBuiltSystem();
    std::set<int32_t> left = {x};
    std::set<int32_t> right = {y};
    model.integer("k");
    base::Handle<System> wide = loopGuardedBy(new ClockExpr(
        ClockConstraint(constant(x), constant(y), readInteger(0), false, left, right, 0, 1999999)));
    filter.setOption(search::keys::SYSTEM, wide.get());
    try {
        filter.init();
        FAIL() << "no refusal";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Too many clock difference constraints (more than 1048576)");
    }
    // The chain for the small system must not survive the failed init, or states of the wide
    // system would be normalised with the wrong constraints. The filter refuses to run instead.
    EXPECT_THROW(pass(filter, makeState(*wide, {0}, {0})), Bug);
    EXPECT_TRUE(sink.zones.empty());
}

// The bound of k takes 65535 values, with two stages for each. If every stage called the next, the
// call stack would be 131070 stages deep for a single state.
TEST_F(DifferenceNormalisationTest, AnIntRangedDifferenceMakesALongChainThatRunsWithoutRecursion) {
    // x - y <= k for an int k of the short range: 131070 split stages.
    std::set<int32_t> left = {x};
    std::set<int32_t> right = {y};
    model.integer("k");
    base::Handle<System> system = loopGuardedBy(new ClockExpr(
        ClockConstraint(constant(x), constant(y), readInteger(0), false, left, right, -32767, 32767)));
    NormalisationFilter filter;
    wire(filter, system.get(), nullptr, &sink);
    const Zone equal = zoneFrom(4, {atMost(x, y, 0), atMost(y, x, 0), atMost(x, 0, 40000)});
    GlobalState* state = makeState(*system, {0}, {0});
    // The state needs a value for k besides its zone, so it is made with makeState and the zone is
    // copied in.
    std::copy(equal.begin(), equal.end(), state->zone().bounds());
    EXPECT_TRUE(pass(filter, state));
    // x - y is exactly 0, a single value, which lies on one side of every constraint. No stage
    // cuts the zone, and it must come out once with x equal to y.
    ASSERT_EQ(sink.zones.size(), 1u);
    EXPECT_TRUE(within(sink.zones[0], 4, atMost(x, y, 0)));
    EXPECT_TRUE(within(sink.zones[0], 4, atMost(y, x, 0)));
}

TEST_F(DifferenceNormalisationTest, AThrowingOutputGetsEveryPendingCopyBackToThePool) {
    base::Handle<System> system = plainSystem();
    // One pair, three constants: a zone across all three falls into four.
    const std::vector<constraint_t> constraints = {atMost(x, y, 2), atMost(x, y, 5), atMost(x, y, 8)};
    SplitFilter split(constraints, &sink);
    split.init();
    const Zone zone = zoneFrom(4, {atMost(x, y, 10), atMost(y, x, 0)});
    // The parts are x - y in [0, 2], (2, 5], (5, 8] and (8, 10], output in that order because the
    // last constraint cuts first. Throwing at the first leaves three still to come.
    sink.throwAt = 1;
    EXPECT_THROW(pass(split, stateWith(*system, {0}, zone)), std::runtime_error);
    EXPECT_EQ(sink.zones.size(), 1u);
    // The number of states out of the pool means something only where the accounting is compiled
    // in.
    if (PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }

    // Nothing of the abandoned run is left behind.
    sink.throwAt = 0;
    sink.zones.clear();
    // The same filter runs again without a new init. Parts left from the abandoned run would make
    // more than four zones.
    pass(split, stateWith(*system, {0}, zone));
    EXPECT_EQ(sink.zones.size(), 4u);
}

TEST_F(DifferenceNormalisationTest, TheCompoundPassesTheThrowOnWithNothingHeld) {
    base::Handle<System> system = loopGuardedBy(clockConstraints({atMost(x, y, 2), atMost(x, y, 5), atMost(x, y, 8)}));
    NormalisationFilter filter;
    // Throws at the second part, in the middle of the output, so one state has already gone
    // through the whole chain while others wait in the split stages.
    sink.throwAt = 2;
    wire(filter, system.get(), nullptr, &sink);
    const Zone zone = zoneFrom(4, {atMost(x, y, 10), atMost(y, x, 0)});
    EXPECT_THROW(pass(filter, stateWith(*system, {0}, zone)), std::runtime_error);
    // The recorder notes a zone before it throws, so the part that failed is counted and nothing
    // follows it.
    EXPECT_EQ(sink.zones.size(), 2u);
    if (PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

}  // namespace
