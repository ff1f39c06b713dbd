// The deadlock helper on states late in the clock range, where following a
// transition to its successor takes a clock past the top (a clock that is
// never reset, read by nothing, while a guard waits for a constant near the
// largest a model may hold): every question is answered, and exactly, also
// where the model compares clock differences. Judged valuation by
// valuation against the definition, worked out here with the delays an
// edge allows as an interval, in 64 bits, so that any clock value can be
// tried: a valuation is deadlocked unless some delay d >= 0 keeps the
// source invariant, meets an edge's guard and, after the edge's resets, the
// target's invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DeadlockHelperFixture.h"
#include "model/RuntimeError.h"

using namespace model;

namespace {

using deadlocktest::text;
using zones::constraint_t;
using zones::raw_t;

constexpr int32_t M = zones::kMaxConstant;  // 536870911
constexpr int kDim = 4;                     // the reference clock, x, y and z
constexpr int64_t kScale = 4;               // valuations in quarters

// Clock values in quarters, index 0 the reference clock.
using Valuation = std::vector<int64_t>;

bool satisfies(const Valuation& v, const constraint_t& c) {
    if (!zones::boundIsFinite(c.bound)) return true;
    const int64_t difference = v[static_cast<size_t>(c.i)] - v[static_cast<size_t>(c.j)];
    const int64_t limit = kScale * zones::boundConstant(c.bound);
    return zones::boundIsStrict(c.bound) ? difference < limit : difference <= limit;
}

bool inZone(const Valuation& v, const raw_t* dbm) {
    for (int i = 0; i < kDim; ++i)
        for (int j = 0; j < kDim; ++j)
            if (i != j && !satisfies(v, {i, j, dbm[i * kDim + j]})) return false;
    return true;
}

// The delays d >= 0 that satisfy a set of constraints, each of the form
// base + coefficient * d bounded by a constant: an interval.
struct Delays {
    int64_t low = 0;
    bool lowStrict = false;
    int64_t high = INT64_MAX;
    bool highStrict = false;
    bool none = false;

    // base + coefficient * d bounded by `bound` (coefficient -1, 0 or 1).
    void add(int64_t base, int coefficient, raw_t bound) {
        if (!zones::boundIsFinite(bound)) return;
        const int64_t limit = kScale * zones::boundConstant(bound);
        const bool strict = zones::boundIsStrict(bound);
        if (coefficient == 0) {
            none = none || (strict ? base >= limit : base > limit);
        } else if (coefficient > 0) {  // d bounded by limit - base
            const int64_t h = limit - base;
            if (h < high || (h == high && strict)) high = h, highStrict = strict;
        } else {  // d bounded below by base - limit
            const int64_t l = base - limit;
            if (l > low || (l == low && strict)) low = l, lowStrict = strict;
        }
    }
    bool empty() const { return none || low > high || (low == high && (lowStrict || highStrict)); }
};

struct EdgeShape {
    int target;
    std::vector<constraint_t> guard;
    std::vector<int> resets;
};

// Location 0 (the one asked about) and 1, edges from location 0, and the
// zone asked about; valuations tried are x from xs, y - x from ys and z - x
// from zs, in quarters.
struct Shape {
    std::string name;
    std::vector<constraint_t> invariants[2];
    std::vector<EdgeShape> edges;
    std::vector<constraint_t> zone;

    std::string describe() const {
        std::ostringstream out;
        out << name << "\nl0 invariant " << text(invariants[0]) << "\nl1 invariant " << text(invariants[1])
            << "\nzone " << text(zone);
        for (const EdgeShape& e : edges) {
            out << "\nedge to l" << e.target << " guard " << text(e.guard) << "resets";
            for (int clock : e.resets) out << " x" << clock;
        }
        return out.str();
    }

    bool deadlocked(const Valuation& v) const {
        for (const EdgeShape& edge : edges) {
            Delays delays;
            // Before the edge every clock moves with the delay.
            for (const constraint_t& c : invariants[0]) delays.add(v[c.i] - v[c.j], (c.i != 0) - (c.j != 0), c.bound);
            for (const constraint_t& c : edge.guard) delays.add(v[c.i] - v[c.j], (c.i != 0) - (c.j != 0), c.bound);
            // After it, a reset clock is 0 and no longer moves.
            const auto after = [&](int clock, int64_t& base, int& moves) {
                const bool reset = clock == 0 || std::find(edge.resets.begin(), edge.resets.end(), clock) !=
                                                     edge.resets.end();
                base = reset ? 0 : v[static_cast<size_t>(clock)];
                moves = reset ? 0 : 1;
            };
            for (const constraint_t& c : invariants[edge.target]) {
                int64_t baseI = 0, baseJ = 0;
                int movesI = 0, movesJ = 0;
                after(c.i, baseI, movesI);
                after(c.j, baseJ, movesJ);
                delays.add(baseI - baseJ, movesI - movesJ, c.bound);
            }
            if (!delays.empty()) return false;
        }
        return true;
    }
};

std::vector<int64_t> quarters(int64_t around, int from, int to) {
    std::vector<int64_t> values;
    for (int k = from; k <= to; ++k) values.push_back(kScale * around + k);
    return values;
}

std::vector<int64_t> joined(std::vector<int64_t> a, const std::vector<int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DeadlockAtTheTopOfTheRangeTest : public deadlocktest::SystemPerCaseTest {
protected:
    void build(const Shape& shape) {
        startModel();
        ASSERT_EQ(model.clock("x"), 1);
        ASSERT_EQ(model.clock("y"), 2);
        ASSERT_EQ(model.clock("z"), 3);
        fixtures::ProcessSpec& p = model.process("P");
        for (int local : {0, 1}) {
            fixtures::LocationSpec& location = p.location("l" + std::to_string(local));
            if (!shape.invariants[local].empty())
                location.invariant(fixtures::clockConstraints(shape.invariants[local]));
        }
        for (const EdgeShape& e : shape.edges) {
            fixtures::EdgeSpec& edge = p.edge(0, e.target);
            if (!e.guard.empty()) edge.clockGuard(fixtures::clockConstraints(e.guard));
            std::vector<ExpressionHandle> resets;
            for (int clock : e.resets) resets.push_back(fixtures::resetClock(clock, 0));
            if (!resets.empty())
                edge.update(fixtures::sequence(resets)).resetting(std::set<int>(e.resets.begin(), e.resets.end()));
        }
        buildSystemAndHelper();
    }

    std::vector<std::vector<raw_t>> parts(GlobalState* s, bool deadlocked) {
        std::vector<std::vector<raw_t>> all;
        const auto take = [&](const raw_t* zone) { all.emplace_back(zone, zone + kDim * kDim); };
        if (deadlocked)
            helper->deadlockedZones(s, take);
        else
            helper->liveZones(s, take);
        return all;
    }

    // Asks the helper for the deadlocked and the live parts of the shape's
    // zone and judges every valuation of xs x (y - x from ys) x (z - x from
    // zs) that lies in it: in exactly one part, the one the definition says.
    void expectExactParts(const Shape& shape, const std::vector<int64_t>& xs, const std::vector<int64_t>& ys,
                          const std::vector<int64_t>& zs) {
        SCOPED_TRACE(shape.describe());
        build(shape);
        GlobalState* state = fixtures::makeState(*system, {0});
        ASSERT_TRUE(fixtures::setZone(*state, shape.zone));
        const std::vector<std::vector<raw_t>> deadlocked = parts(state, true);
        const std::vector<std::vector<raw_t>> live = parts(state, false);
        bool anyDeadlocked = false;
        bool anyLive = false;
        int tried = 0;
        for (int64_t x : xs)
            for (int64_t y : ys)
                for (int64_t z : zs) {
                    const Valuation v{0, x, x + y, x + z};
                    if (v[2] < 0 || !inZone(v, state->zone().bounds())) continue;
                    ++tried;
                    const bool expected = shape.deadlocked(v);
                    int inDeadlocked = 0, inLive = 0;
                    for (const std::vector<raw_t>& part : deadlocked) inDeadlocked += inZone(v, part.data());
                    for (const std::vector<raw_t>& part : live) inLive += inZone(v, part.data());
                    ASSERT_EQ(inDeadlocked, expected ? 1 : 0)
                        << "x = " << x / 4.0 << ", y = " << v[2] / 4.0 << ", z = " << v[3] / 4.0;
                    ASSERT_EQ(inLive, expected ? 0 : 1)
                        << "x = " << x / 4.0 << ", y = " << v[2] / 4.0 << ", z = " << v[3] / 4.0;
                    anyDeadlocked = anyDeadlocked || expected;
                    anyLive = anyLive || !expected;
                }
        EXPECT_GT(tried, 100);
        EXPECT_EQ(helper->hasDeadlockedPart(state), anyDeadlocked);
        EXPECT_EQ(helper->hasLivePart(state), anyLive);
        // Every part lies within the state.
        for (const auto* all : {&deadlocked, &live})
            for (const std::vector<raw_t>& part : *all) {
                const zones::relation_t relation = zones::dbmRelation(part.data(), state->zone().bounds(), kDim);
                EXPECT_TRUE(relation == zones::Subset || relation == zones::Equal);
            }
        state->release();
    }
};

constexpr int X = 1, Y = 2, Z = 3;

TEST_F(DeadlockAtTheTopOfTheRangeTest, QuestionsWhoseSuccessorsPassTheTopAnswerExactly) {
    // z - x >= M + 1 with z never reset: a guard x >= M takes z past the top.
    const constraint_t lateZ = {X, Z, zones::nonStrictBound(-(M + 1))};
    const constraint_t xAtLeastM = {0, X, zones::nonStrictBound(-M)};
    const std::vector<Shape> shapes = {
        {"a loop waits for the largest constant again",
         {{}, {}},
         {{0, {xAtLeastM}, {X}}},
         {{X, 0, zones::nonStrictBound(0)}, lateZ}},
        {"the source invariant x - y <= 3 bars the wait for part of the zone",
         {{{X, Y, zones::nonStrictBound(3)}}, {}},
         {{0, {xAtLeastM}, {X}}},
         {{X, 0, zones::nonStrictBound(6)}, {Y, 0, zones::nonStrictBound(5)}, lateZ}},
        {"the loop also needs x - y >= 0, which never holds there",
         {{}, {}},
         {{0, {xAtLeastM, {Y, X, zones::nonStrictBound(0)}}, {X}}},
         {{X, 0, zones::nonStrictBound(2)}, {X, Y, zones::nonStrictBound(-(M + 1))}}},
        {"the loop also needs y - x >= M - 1, which splits the zone",
         {{}, {}},
         {{0, {xAtLeastM, {X, Y, zones::nonStrictBound(-(M - 1))}}, {X}}},
         {{X, 0, zones::nonStrictBound(2)},
          {X, Y, zones::nonStrictBound(-(M - 3))},
          {Y, X, zones::nonStrictBound(M + 3)},
          lateZ}},
        {"after the reset, the target's invariant y - x <= M holds only where y <= x",
         {{}, {{Y, X, zones::nonStrictBound(M)}}},
         {{1, {xAtLeastM}, {X}}},
         {{X, 0, zones::nonStrictBound(3)}, {Y, 0, zones::nonStrictBound(3)}, lateZ}},
        {"two ways out: the loop at the top or an edge while y < 2, strictly",
         {{{Y, X, zones::nonStrictBound(M)}}, {}},
         {{0, {xAtLeastM}, {X}}, {1, {{Y, 0, zones::strictBound(2)}}, {}}},
         {{X, 0, zones::nonStrictBound(3)}, {Y, X, zones::nonStrictBound(M + 2)}, lateZ}},
    };
    const std::vector<int64_t> xs = joined(quarters(0, 0, 14), quarters(M, -4, 10));
    const std::vector<int64_t> ys = joined(joined(quarters(0, -16, 16), quarters(M, -16, 16)), quarters(-M, -4, 4));
    const std::vector<int64_t> zs = joined(quarters(0, 0, 6), quarters(M, -2, 12));
    for (const Shape& shape : shapes) expectExactParts(shape, xs, ys, zs);
}

// A state late in a location whose invariant bounds y by c, the model's
// largest constant, with x - z and z - y each within it and their sum x - y
// past it, and x at most the top: loosened above c, the zone keeps all of
// them, and the wait within the invariant takes x to (x - y) + c, past the
// top. Asked of the box of its bounds on each clock, loosened above c,
// where every bound of the work lies within c or twice it, and cut back,
// it answers exactly.
// The state and the edge of the test below, where y is at most c.
constexpr int32_t kLateC = 481031289, kLateA = 268435456, kLateB = 465931778, kLateGuard = 357913941,
                  kLateTop = 1073741822;
Shape loosenedWaitPastTheTop() {
    return {"an edge while x <= 357913941 from a location where y <= 481031289",
            {{{Y, 0, zones::nonStrictBound(kLateC)}}, {}},
            {{1, {{X, 0, zones::nonStrictBound(kLateGuard)}}, {}}},
            {{X, Z, zones::nonStrictBound(kLateA)},
             {Z, Y, zones::nonStrictBound(kLateB)},
             {Y, Z, zones::nonStrictBound(0)},
             {Z, X, zones::nonStrictBound(0)},
             {Y, 0, zones::nonStrictBound(kLateC)},
             {X, 0, zones::nonStrictBound(kLateTop)}}};
}

TEST_F(DeadlockAtTheTopOfTheRangeTest, QuestionsWhoseLoosenedWaitPassesTheTopAnswerExactly) {
    const std::vector<int64_t> xs = joined(joined(quarters(0, 0, 4), quarters(kLateGuard, -2, 2)),
                                           joined(quarters(kLateA + kLateB, -2, 0), quarters(kLateTop, -2, 0)));
    const std::vector<int64_t> ys =
        joined(joined(quarters(0, -4, 0), quarters(-kLateA, -2, 0)), quarters(-(kLateA + kLateB), -2, 0));
    const std::vector<int64_t> zs = joined(quarters(0, -2, 0), quarters(-kLateA, 0, 2));
    expectExactParts(loosenedWaitPastTheTop(), xs, ys, zs);
}

// The state above beside eleven clocks that nothing reads, each anywhere
// from 0 on, on both sides of the largest constant: asked of the box of its
// bounds, every question answers, and every valuation tried, the eleven
// clocks below and above the constant, lies in the part the definition
// says, as many clocks across the constant costing no more than one.
TEST_F(DeadlockAtTheTopOfTheRangeTest, QuestionsWhoseLoosenedWaitPassesTheTopAnswerWithElevenClocksAcrossTheCeiling) {
    constexpr int kFree = 11;
    constexpr int kWide = kDim + kFree;
    const Shape shape = loosenedWaitPastTheTop();
    SCOPED_TRACE(shape.describe() + "\neleven clocks free");
    startModel();
    ASSERT_EQ(model.clock("x"), X);
    ASSERT_EQ(model.clock("y"), Y);
    ASSERT_EQ(model.clock("z"), Z);
    for (int k = 0; k < kFree; ++k) model.clock("c" + std::to_string(k));
    fixtures::ProcessSpec& p = model.process("P");
    p.location("l0").invariant(fixtures::clockConstraints(shape.invariants[0]));
    p.location("l1");
    p.edge(0, 1).clockGuard(fixtures::clockConstraints(shape.edges[0].guard));
    buildSystemAndHelper();
    GlobalState* state = fixtures::makeState(*system, {0});
    ASSERT_TRUE(fixtures::setZone(*state, shape.zone));
    std::vector<std::vector<raw_t>> deadlocked, live;
    helper->deadlockedZones(state, [&](const raw_t* zone) { deadlocked.emplace_back(zone, zone + kWide * kWide); });
    helper->liveZones(state, [&](const raw_t* zone) { live.emplace_back(zone, zone + kWide * kWide); });
    const auto inWideZone = [&](const Valuation& v, const std::vector<raw_t>& dbm) {
        for (int i = 0; i < kWide; ++i)
            for (int j = 0; j < kWide; ++j)
                if (i != j && !satisfies(v, {i, j, dbm[static_cast<size_t>(i * kWide + j)]})) return false;
        return true;
    };
    const std::vector<raw_t> zone(state->zone().bounds(), state->zone().bounds() + kWide * kWide);
    bool anyDeadlocked = false, anyLive = false;
    const std::vector<int64_t> xs =
        joined(quarters(0, 0, 4), joined(quarters(kLateGuard, -2, 2), quarters(kLateTop, -2, 0)));
    for (int64_t x : xs)
        for (int64_t y : joined(quarters(0, -4, 0), quarters(-kLateA, -2, 0)))
            for (int64_t z : joined(quarters(0, -2, 0), quarters(-kLateA, 0, 2)))
                for (int pattern = 0; pattern < 3; ++pattern) {
                    Valuation v{0, x, x + y, x + z};
                    // Below the constant, above it, or every other one.
                    for (int k = 0; k < kFree; ++k)
                        v.push_back(kScale * (pattern == 0 || (pattern == 2 && k % 2 == 0) ? 3 : 2 * int64_t{M}));
                    if (v[2] < 0 || v[3] < 0 || !inWideZone(v, zone)) continue;
                    const bool expected = shape.deadlocked(v);
                    anyDeadlocked = anyDeadlocked || expected;
                    anyLive = anyLive || !expected;
                    int inDeadlocked = 0, inLive = 0;
                    for (const std::vector<raw_t>& part : deadlocked) inDeadlocked += inWideZone(v, part);
                    for (const std::vector<raw_t>& part : live) inLive += inWideZone(v, part);
                    ASSERT_EQ(inDeadlocked, expected ? 1 : 0) << "x = " << x / 4.0 << ", pattern " << pattern;
                    ASSERT_EQ(inLive, expected ? 0 : 1) << "x = " << x / 4.0 << ", pattern " << pattern;
                }
    ASSERT_TRUE(anyDeadlocked && anyLive);
    EXPECT_TRUE(helper->hasDeadlockedPart(state));
    EXPECT_TRUE(helper->hasLivePart(state));
    state->release();
}

// A state delayed from a client's start near the top: y - x = 2M - 2 and
// z - x = (M - 1) / 2, x from 0 on. Loosened above M keeping differences,
// the zone keeps z - x and drops y's, and its closure makes y - x > 1.5 M:
// cut by the edge's guard or its negation at M, y then passes the top, also
// in the loosened zone. Each part past x = M passes the top exactly too, so
// only the existence questions can answer here; they must.
TEST_F(DeadlockAtTheTopOfTheRangeTest, ExistenceQuestionsAnswerWhereTheLoosenedZoneKeepsDifferencesPastTheCeiling) {
    const int32_t half = (M - 1) / 2;
    const std::vector<constraint_t> zone = {{Y, X, zones::nonStrictBound(2 * M - 2)},
                                            {X, Y, zones::nonStrictBound(-(2 * M - 2))},
                                            {Z, X, zones::nonStrictBound(half)},
                                            {X, Z, zones::nonStrictBound(-half)}};
    const std::vector<Shape> shapes = {
        {"an edge while x < M", {{}, {}}, {{1, {{X, 0, zones::strictBound(M)}}, {}}}, zone},
        {"a loop while x < M that resets x", {{}, {}}, {{0, {{X, 0, zones::strictBound(M)}}, {X}}}, zone},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.describe());
        build(shape);
        GlobalState* state = fixtures::makeState(*system, {0});
        ASSERT_TRUE(fixtures::setZone(*state, shape.zone));
        bool anyDeadlocked = false;
        bool anyLive = false;
        for (int64_t x : joined(quarters(0, 0, 8), quarters(M, -8, 8))) {
            const bool deadlocked = shape.deadlocked({0, x, x + kScale * (2 * M - 2), x + kScale * half});
            anyDeadlocked = anyDeadlocked || deadlocked;
            anyLive = anyLive || !deadlocked;
        }
        ASSERT_TRUE(anyDeadlocked && anyLive);
        EXPECT_EQ(helper->hasDeadlockedPart(state), anyDeadlocked);
        EXPECT_EQ(helper->hasLivePart(state), anyLive);
        state->release();
    }
}

}  // namespace
