// The deadlock helper on random one-process systems with two clocks and a
// bounded integer n, against the definition tried valuation by valuation: a
// valuation of the state is deadlocked unless some delay the source
// invariant allows (none in a committed location) reaches a valuation where
// an edge's guard holds and the target's invariant holds after its update.
// Invariants and guards test n too, and updates set it: an invariant over n
// alone fails without emptying the zone. The zones of the states are random,
// so most are not closed under delay or lie partly outside the invariant.
// Constants are integers, so valuations on a grid of quarters, with delays
// on a grid of eighths, decide every region the zones can tell apart.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DeadlockHelperFixture.h"
#include "model/TCTLConnectives.h"

using namespace model;

namespace {

using deadlocktest::IntegerTest;
using deadlocktest::text;
using zones::constraint_t;
using zones::raw_t;

constexpr int kDim = 3;     // the reference clock, x and y
constexpr int kScale = 8;   // valuations and delays in eighths
constexpr int kLargest = 7;  // constants run up to this
constexpr int kIntegerTop = 2;  // n runs over 0 .. kIntegerTop

// Clock values in eighths, index 0 the reference clock.
using Valuation = std::vector<int>;

// Whether v satisfies x_i - x_j bounded by `bound`.
bool satisfies(const Valuation& v, int i, int j, raw_t bound) {
    if (!zones::boundIsFinite(bound)) return true;
    const int difference = v[static_cast<size_t>(i)] - v[static_cast<size_t>(j)];
    const int limit = kScale * zones::boundConstant(bound);
    return zones::boundIsStrict(bound) ? difference < limit : difference <= limit;
}

bool satisfiesAll(const Valuation& v, const std::vector<constraint_t>& constraints) {
    for (const constraint_t& c : constraints)
        if (!satisfies(v, c.i, c.j, c.bound)) return false;
    return true;
}

bool inZone(const Valuation& v, const std::vector<raw_t>& dbm) {
    for (int i = 0; i < kDim; ++i)
        for (int j = 0; j < kDim; ++j)
            if (i != j && !satisfies(v, i, j, dbm[static_cast<size_t>(i * kDim + j)])) return false;
    return true;
}

bool holds(const std::optional<IntegerTest>& test, int n) { return !test || test->holds(n); }

struct EdgeShape {
    int target;
    std::vector<constraint_t> guard;
    std::vector<int> resets;
    std::optional<IntegerTest> integerGuard = {};
    int setsInteger = -1;  // the value the update gives n, or -1
};

// One random system: l0 and l1, edges from l0, and the state asked about:
// its zone and n.
struct Shape {
    std::vector<constraint_t> invariants[2];
    // Tests of n beside the clock bounds.
    std::optional<IntegerTest> integerInvariants[2];
    bool committed = false;
    std::vector<EdgeShape> edges;
    std::vector<constraint_t> zone;
    int integer = 0;

    std::string describe() const {
        std::ostringstream out;
        out << "l0 " << (committed ? "committed " : "") << "invariant " << text(invariants[0])
            << text(integerInvariants[0]) << "\nl1 invariant " << text(invariants[1]) << text(integerInvariants[1])
            << "\nzone " << text(zone) << "n = " << integer;
        for (const EdgeShape& e : edges) {
            out << "\nedge to l" << e.target << " guard " << text(e.guard) << text(e.integerGuard) << "resets";
            for (int clock : e.resets) out << " x" << clock;
            if (e.setsInteger >= 0) out << " n = " << e.setsInteger;
        }
        return out.str();
    }

    // Whether some edge's guard over n holds and its update breaks the
    // target's test of n: an edge the invariant alone bars.
    bool updateBreaksTargetTest() const {
        for (const EdgeShape& edge : edges) {
            const int n = edge.setsInteger >= 0 ? edge.setsInteger : integer;
            if (holds(edge.integerGuard, integer) && !holds(integerInvariants[edge.target], n)) return true;
        }
        return false;
    }

    // Whether v (in l0, with n) is deadlocked, by the definition.
    bool deadlocked(Valuation v) const {
        if (!holds(integerInvariants[0], integer)) return true;
        Valuation later = v;
        for (;;) {
            if (!satisfiesAll(later, invariants[0])) return true;
            for (const EdgeShape& edge : edges) {
                if (!satisfiesAll(later, edge.guard) || !holds(edge.integerGuard, integer)) continue;
                Valuation after = later;
                for (int clock : edge.resets) after[static_cast<size_t>(clock)] = 0;
                const int n = edge.setsInteger >= 0 ? edge.setsInteger : integer;
                if (satisfiesAll(after, invariants[edge.target]) && holds(integerInvariants[edge.target], n))
                    return false;
            }
            // Past every constant a delay changes no answer.
            if (committed || (later[1] > kScale * kLargest && later[2] > kScale * kLargest)) return true;
            for (size_t k = 1; k < later.size(); ++k) ++later[k];
        }
    }
};

class RandomShapes {
public:
    explicit RandomShapes(unsigned seed) : rng_(seed) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    constraint_t randomConstraint(bool upperOnly) {
        const int c = uniform(upperOnly ? 1 : 0, kLargest);
        const raw_t strictness = chance(50) ? 0 : 1;
        const int kind = uniform(0, upperOnly ? 2 : 4);
        const int clock = uniform(1, 2);
        switch (kind) {
            case 0:
            case 1:
                return {clock, 0, 2 * c + strictness};  // x <= c
            case 2:
                return {clock, 3 - clock, 2 * uniform(-3, 3) + strictness};  // x - y <= c
            default:
                return {0, clock, 2 * -c + strictness};  // x >= c
        }
    }

    std::vector<constraint_t> constraints(int most, bool upperOnly) {
        std::vector<constraint_t> all;
        const int count = uniform(0, most);
        for (int n = 0; n < count; ++n) all.push_back(randomConstraint(upperOnly));
        return all;
    }

    std::optional<IntegerTest> integerTest(int percent) {
        if (!chance(percent)) return std::nullopt;
        return IntegerTest{static_cast<fixtures::Compare>(uniform(0, 5)), uniform(0, kIntegerTop)};
    }

    Shape next() {
        Shape shape;
        shape.invariants[0] = constraints(2, true);
        shape.invariants[1] = chance(50) ? constraints(1, true) : std::vector<constraint_t>{};
        for (std::optional<IntegerTest>& test : shape.integerInvariants) test = integerTest(30);
        shape.committed = chance(15);
        const int edges = uniform(0, 3);
        for (int n = 0; n < edges; ++n) {
            EdgeShape edge{uniform(0, 1), constraints(2, false), {}};
            for (int clock : {1, 2})
                if (chance(35)) edge.resets.push_back(clock);
            edge.integerGuard = integerTest(25);
            if (chance(35)) edge.setsInteger = uniform(0, kIntegerTop);
            shape.edges.push_back(edge);
        }
        shape.zone = constraints(3, false);
        shape.integer = uniform(0, kIntegerTop);
        return shape;
    }

private:
    std::mt19937 rng_;
};

class DeadlockBruteForceTest : public deadlocktest::SystemPerCaseTest {
protected:
    // Builds the shape's system and a helper for it.
    void build(const Shape& shape) {
        startModel();
        const int x = model.clock("x");
        const int y = model.clock("y");
        ASSERT_EQ(x, 1);
        ASSERT_EQ(y, 2);
        const int n = model.integer("n", 0, 0, kIntegerTop);
        const auto tested = [n](const IntegerTest& test) {
            return fixtures::compareInteger(n, test.compare, test.constant);
        };
        fixtures::ProcessSpec& p = model.process("P");
        for (int local : {0, 1}) {
            fixtures::LocationSpec& location = p.location("l" + std::to_string(local));
            const std::vector<constraint_t>& invariant = shape.invariants[local];
            const std::optional<IntegerTest>& test = shape.integerInvariants[local];
            // The test of n first: where it fails, the zone is left uncut.
            if (test && !invariant.empty())
                location.invariant(conjoin(fixtures::discrete(tested(*test)), fixtures::clockConstraints(invariant)));
            else if (test)
                location.invariant(fixtures::discrete(tested(*test)));
            else if (!invariant.empty())
                location.invariant(fixtures::clockConstraints(invariant));
            if (local == 0 && shape.committed) location.committedLocation();
        }
        for (const EdgeShape& e : shape.edges) {
            fixtures::EdgeSpec& edge = p.edge(0, e.target);
            if (!e.guard.empty()) edge.clockGuard(fixtures::clockConstraints(e.guard));
            if (e.integerGuard) edge.guard(tested(*e.integerGuard));
            std::vector<ExpressionHandle> assignments;
            for (int clock : e.resets) assignments.push_back(fixtures::resetClock(clock, 0));
            if (e.setsInteger >= 0) {
                assignments.push_back(fixtures::assignInteger(n, e.setsInteger));
                edge.variables({}, {n});
            }
            if (!assignments.empty())
                edge.update(fixtures::sequence(assignments))
                    .resetting(std::set<int>(e.resets.begin(), e.resets.end()));
        }
        buildSystemAndHelper();
    }

    // The zones of the deadlocked part of s.
    std::vector<std::vector<raw_t>> deadlockedZones(GlobalState* s) {
        std::vector<std::vector<raw_t>> all;
        helper->deadlockedZones(s, [&](const raw_t* zone) { all.emplace_back(zone, zone + kDim * kDim); });
        return all;
    }
};

TEST_F(DeadlockBruteForceTest, DeadlockedPartsAreTheValuationsThatNoDelayLeadsToAnEdge) {
    RandomShapes shapes(4711);
    int withBoth = 0, barredByTestOfN = 0;
    for (int n = 0; n < 300; ++n) {
        const Shape shape = shapes.next();
        SCOPED_TRACE(shape.describe());
        build(shape);
        GlobalState* state = fixtures::makeState(*system, {0}, {shape.integer});
        if (!fixtures::setZone(*state, shape.zone)) {
            state->release();
            continue;
        }
        std::vector<raw_t> zone(state->zone().bounds(), state->zone().bounds() + kDim * kDim);
        const std::vector<std::vector<raw_t>> deadlocked = deadlockedZones(state);
        bool anyDeadlocked = false;
        bool anyLive = false;
        // Every region the zones can tell apart has a valuation here: clocks
        // past every constant, a difference up to twice it.
        for (int x = 0; x <= 4 * (2 * kLargest + 2); ++x) {
            for (int y = 0; y <= 4 * (2 * kLargest + 2); ++y) {
                const Valuation v{0, 2 * x, 2 * y};
                if (!inZone(v, zone)) continue;
                bool found = false;
                for (const std::vector<raw_t>& part : deadlocked) found = found || inZone(v, part);
                const bool expected = shape.deadlocked(v);
                ASSERT_EQ(found, expected) << "x = " << x / 4.0 << ", y = " << y / 4.0;
                anyDeadlocked = anyDeadlocked || expected;
                anyLive = anyLive || !expected;
            }
        }
        EXPECT_EQ(helper->hasDeadlockedPart(state), anyDeadlocked);
        EXPECT_EQ(helper->hasLivePart(state), anyLive);
        withBoth += anyDeadlocked && anyLive;
        barredByTestOfN += shape.updateBreaksTargetTest();
        state->release();
    }
    std::cout << withBoth << " states with deadlocked and live valuations, " << barredByTestOfN
              << " with an edge barred by a test of n alone\n";
    // Zones with both kinds of valuation, and edges barred by a test of n
    // alone, come often enough to mean something.
    EXPECT_GT(withBoth, 20);
    EXPECT_GT(barredByTestOfN, 20);
}

}  // namespace
