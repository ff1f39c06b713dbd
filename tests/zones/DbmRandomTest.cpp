// Every matrix operation on random zones, against the two independent
// references: the exact closure of a constraint set (1 to 32 clocks) and
// the valuation grid (1 to 3 clocks, small constants). Shapes with
// constants near the ends of the range (up to 8 clocks) reach past the word
// as often as not: there every answer must be the exact one or
// BoundOverflow where the exact zone does not fit. Each case has its own
// fixed seed, shown with any failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ExactOutcome.h"
#include "ReferenceZone.h"
#include "ValuationGrid.h"
#include "zones/ClockBits.h"
#include "zones/Dbm.h"

namespace zones::test {
namespace {

// One row of the case tables. `clocks` leaves out the reference clock, so the matrices of a case
// have dimension clocks + 1, and `cases` is the number of seeds run for the row.
struct Shape {
    int clocks;
    int range;  // constants in -range..range
    int cases;
};

// Small zones checked on the grid as well; three clocks keep their
// constants small so that the grid stays small.
constexpr Shape kGridShapes[] = {{1, 8, 60}, {2, 8, 60}, {3, 2, 8}};
constexpr Shape kLargeShapes[] = {{5, 8, 40}, {8, 8, 30}, {16, 8, 10}, {32, 8, 5}};
constexpr Shape kEdgeShapes[] = {{1, kEdgeRange, 20}, {2, kEdgeRange, 40}, {3, kEdgeRange, 120},
                                 {5, kEdgeRange, 100}, {8, kEdgeRange, 80}};

// Goes by equality with kEdgeRange. A shape with another large range would count as small, and
// with up to three clocks it would also be sent to the grid.
bool atEdge(const Shape& shape) { return shape.range == kEdgeRange; }
bool onGrid(const Shape& shape) { return shape.clocks <= 3 && !atEdge(shape); }

// Runs `body` once per case of every shape with its own seed.
template <typename Body>
void forEachCase(uint32_t baseSeed, Body body) {
    std::vector<Shape> shapes(std::begin(kGridShapes), std::end(kGridShapes));
    shapes.insert(shapes.end(), std::begin(kLargeShapes), std::end(kLargeShapes));
    shapes.insert(shapes.end(), std::begin(kEdgeShapes), std::end(kEdgeShapes));
    for (const Shape& shape : shapes) {
        for (int n = 0; n < shape.cases; ++n) {
            // For example, base 11, 3 clocks, at the edge, case 7 gives 11 + 3000 + 500 + 7 =
            // 3518. Seeds stay distinct within one test as long as a shape has fewer than 500
            // cases; the 500 separates an edge shape from the small one with as many clocks.
            const uint32_t seed = baseSeed + 1000u * static_cast<uint32_t>(shape.clocks) +
                                  (atEdge(shape) ? 500u : 0u) + static_cast<uint32_t>(n);
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << shape.clocks << " clocks"
                                            << (atEdge(shape) ? " at the edge of the range" : ""));
            // A new generator for each case, so a failing case depends on its seed alone and not
            // on the cases before it.
            CaseRandom random(seed);
            body(shape, random);
            // A fatal assertion leaves only the function it stands in, so without this check the
            // loop would go on to the remaining cases.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Also on the grid: the same valuations, or none when the library answered
// empty.
void expectOnGrid(const Shape& shape, const Outcome& outcome, const ValuationTest& test) {
    if (!onGrid(shape)) return;
    // Constants this small cannot sum past the word, so an overflow on a grid shape is a failure
    // in itself.
    ASSERT_FALSE(outcome.overflow);
    ValuationGrid grid(shape.clocks, shape.range);
    // After an empty answer the matrix is not read; instead no grid point may satisfy the expected
    // set.
    if (outcome.answer)
        EXPECT_TRUE(grid.sameSet(outcome.matrix.data(), test));
    else
        EXPECT_FALSE(grid.anyPoint(test)) << "zone answered empty has valuations";
}

// An operation that answers nothing, as one that answers non-empty.
template <typename Operation>
auto answeringTrue(Operation operation) {
    // The operation is captured by value because the returned lambda outlives this call's
    // parameter, and a reference to it would dangle.
    return [operation](raw_t* d) {
        operation(d);
        return true;
    };
}

// Taking the array by reference keeps its length for std::begin and std::end. Bits beyond the
// dimension are set as well, so whoever gets the table must tolerate them. Returning the table
// lets a call be written inside an argument list.
uint32_t* allClocks(uint32_t (&bits)[kBitTableWords]) {
    std::fill(std::begin(bits), std::end(bits), ~uint32_t{0});
    return bits;
}

TEST(DbmRandom, ClosuresAgreeWithTheReferenceClosure) {
    forEachCase(11, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        const RefZone unclosed = randomUnclosed(random, dim, shape.range);
        // The same unclosed zone serves twice: in raw form as the input of each closure, and as
        // the reference for its outcome.
        EXPECT_TRUE(isExact(outcomeOf(unclosed.toRaw(), [dim](raw_t* d) { return dbmClose(d, dim); }), unclosed))
            << "dbmClose";
        EXPECT_TRUE(isExact(outcomeOf(unclosed.toRaw(),
                                      [dim](raw_t* d) {
                                          // One pass for each pivot from 0 to dim - 1 is the
                                          // Floyd-Warshall closure. The loop stops at the first
                                          // false, which is then the answer for the whole run.
                                          bool answer = true;
                                          for (int k = 0; k < dim && answer; ++k) answer = dbmCloseThrough(d, dim, k);
                                          return answer;
                                      }),
                            unclosed))
            << "dbmCloseThrough every pivot";
        // With every clock marked, the marked closure has nothing it may leave out and must match
        // the full one.
        uint32_t bits[kBitTableWords];
        EXPECT_TRUE(isExact(outcomeOf(unclosed.toRaw(), [&](raw_t* d) { return dbmCloseMarked(d, dim, allClocks(bits)); }),
                            unclosed))
            << "dbmCloseMarked with every clock";
        {
            SCOPED_TRACE("dbmCloseAfterChange");
            // This closure starts from a closed zone in which a single entry was tightened, so the
            // check needs a zone of its own instead of the unclosed one above.
            RefZone zone = randomZone(random, dim, shape.range);
            // A random constraint is often no use here, so up to 20 are tried. If none fits, the
            // case passes without this check.
            for (int attempt = 0; attempt < 20; ++attempt) {
                const RandomConstraint c = randomConstraint(random, dim, shape.range);
                // The new bound and its opposite entry form a cycle, which is empty when it sums
                // below (<= 0): x1 <= 2 against x1 >= 3 gives 2 - 3 = -1. dbmCloseAfterChange
                // returns no answer here, so such constraints are skipped.
                const bool contradicts = c.bound.plus(zone.at(c.j, c.i)).tighterThan(RefBound::lessEqual(0));
                if (!c.bound.tighterThan(zone.at(c.i, c.j)) || contradicts) continue;
                // Copied before zone.add, so that the raw matrix and the reference each receive
                // the constraint separately.
                std::vector<raw_t> d = zone.toRaw();
                d[c.i * dim + c.j] = c.bound.toRaw();
                zone.add(c.i, c.j, c.bound);
                EXPECT_TRUE(isExact(outcomeOf(d, answeringTrue([&](raw_t* m) { dbmCloseAfterChange(m, dim, c.i, c.j); })),
                                    zone));
                break;
            }
        }
    });
}

TEST(DbmRandom, ConstrainingAgreesWithBothReferences) {
    forEachCase(22, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        // Valuations count in steps of 1/scale of a time unit. The predicates below need the same
        // scale as the grid that expectOnGrid builds from this shape.
        const int64_t scale = ValuationGrid(shape.clocks, shape.range).scale();
        const RefZone zone = randomZone(random, dim, shape.range);
        std::vector<RandomConstraint> added;
        const int count = random.between(1, 4);
        for (int n = 0; n < count; ++n) added.push_back(randomConstraint(random, dim, shape.range));
        // The zone with all the constraints at once, the expected result both for dbmConstrainMany
        // and for the marked calls followed by one closure.
        RefZone combined = zone;
        for (const RandomConstraint& c : added) combined.add(c.i, c.j, c.bound);
        {
            SCOPED_TRACE("dbmConstrain");
            // Only the first of the constraints is used here, so this zone is separate from
            // `combined`.
            RefZone expected = zone;
            expected.add(added[0].i, added[0].j, added[0].bound);
            const Outcome outcome = outcomeOf(zone.toRaw(), [&](raw_t* d) {
                return dbmConstrain(d, dim, added[0].i, added[0].j, added[0].bound.toRaw());
            });
            EXPECT_TRUE(isExact(outcome, expected));
            expectOnGrid(shape, outcome, ValuationGrid::in(expected, scale));
        }
        {
            SCOPED_TRACE("dbmConstrainMany");
            std::vector<constraint_t> constraints;
            for (const RandomConstraint& c : added) constraints.push_back({c.i, c.j, c.bound.toRaw()});
            const Outcome outcome =
                outcomeOf(zone.toRaw(), [&](raw_t* d) { return dbmConstrainMany(d, dim, constraints.data(), count); });
            EXPECT_TRUE(isExact(outcome, combined));
            expectOnGrid(shape, outcome, ValuationGrid::in(combined, scale));
        }
        {
            SCOPED_TRACE("dbmConstrainMarked, then dbmCloseMarked");
            // One matrix and one bit table pass through all the calls: the table gathers the
            // clocks touched, and the single closure at the end relies on it.
            std::vector<raw_t> d = zone.toRaw();
            uint32_t bits[kBitTableWords] = {};
            bool answer = true;
            for (const RandomConstraint& c : added)
                answer = answer && dbmConstrainMarked(d.data(), dim, c.i, c.j, c.bound.toRaw(), bits);
            // Answering true does not prove the zone non-empty, since a contradiction may show
            // only in the closure; outcomeOf then compares that final answer. Answering false is
            // final, and the reference must be empty too. It is closed as a copy, because close()
            // changes the zone.
            if (answer)
                EXPECT_TRUE(isExact(outcomeOf(d, [&](raw_t* m) { return dbmCloseMarked(m, dim, bits); }), combined));
            else
                EXPECT_FALSE(RefZone(combined).close()) << "contradiction reported for a non-empty zone";
        }
        {
            SCOPED_TRACE("dbmConstrainToValue");
            const int k = random.between(1, dim - 1);
            // Starts at -1, so that some cases ask for a negative value, which contradicts x >= 0
            // and must empty the zone.
            const int value = random.between(-1, shape.range);
            RefZone expected = zone;
            // Equality is entered as two bounds: for value 3, x - 0 <= 3 and 0 - x <= -3.
            expected.add(k, 0, RefBound::lessEqual(value));
            expected.add(0, k, RefBound::lessEqual(-value));
            const Outcome outcome =
                outcomeOf(zone.toRaw(), [&](raw_t* d) { return dbmConstrainToValue(d, dim, k, value); });
            EXPECT_TRUE(isExact(outcome, expected));
            expectOnGrid(shape, outcome, ValuationGrid::in(expected, scale));
        }
        {
            SCOPED_TRACE("dbmIntersect");
            const RefZone other = randomZone(random, dim, shape.range);
            const std::vector<raw_t> e = other.toRaw();
            RefZone expected = zone;
            // The intersection takes the tighter bound of the two zones at each entry; the result
            // may need closing and may be empty.
            for (int i = 0; i < dim; ++i)
                for (int j = 0; j < dim; ++j) expected.add(i, j, other.at(i, j));
            const Outcome outcome = outcomeOf(zone.toRaw(), [&](raw_t* d) { return dbmIntersect(d, e.data(), dim); });
            EXPECT_TRUE(isExact(outcome, expected));
            const ValuationTest inZone = ValuationGrid::in(zone, scale);
            const ValuationTest inOther = ValuationGrid::in(other, scale);
            // Asks the two zones separately instead of using `expected`, so the grid check does
            // not depend on how the reference merged them.
            expectOnGrid(shape, outcome, [&](const Valuation& u) { return inZone(u) && inOther(u); });
        }
    });
}

TEST(DbmRandom, DelayAndResetAgreeWithBothReferences) {
    forEachCase(33, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        const RefZone zone = randomZone(random, dim, shape.range);
        const std::vector<raw_t> original = zone.toRaw();
        ValuationGrid grid(shape.clocks, shape.range);
        const ValuationTest inZone = ValuationGrid::in(zone, grid.scale());
        // Starts at 1: the reference clock is neither freed nor reset.
        const int k = random.between(1, shape.clocks);
        const int value = random.between(0, shape.range);
        {
            SCOPED_TRACE("dbmUp");
            const Outcome outcome = outcomeOf(original, answeringTrue([dim](raw_t* d) { dbmUp(d, dim); }));
            RefZone expected = zone;
            expected.up();
            EXPECT_TRUE(isExact(outcome, expected));
            // The grid works out the delayed set from the points of the original zone,
            // independently of the reference's up().
            expectOnGrid(shape, outcome, grid.delayedFrom(inZone));
        }
        {
            SCOPED_TRACE("dbmDown");
            const Outcome outcome = outcomeOf(original, answeringTrue([dim](raw_t* d) { dbmDown(d, dim, 1); }));
            // Past the grid only its shape is known: closed and holding the zone.
            const RefZone closed = RefZone::fromRaw(outcome.matrix.data(), dim);
            // The expected zone is read back from the result itself, so this checks that closing
            // it changes nothing, not that it is the right zone. The inclusion and, for small
            // shapes, the grid check the contents.
            EXPECT_TRUE(isExact(outcome, closed));
            // A delay of zero leads each valuation to itself, so going back in time cannot lose
            // one.
            EXPECT_TRUE(closed.includes(zone));
            expectOnGrid(shape, outcome, grid.delayingInto(inZone));
        }
        {
            SCOPED_TRACE("dbmFreeClock");
            const Outcome outcome = outcomeOf(original, answeringTrue([&](raw_t* d) { dbmFreeClock(d, dim, k); }));
            RefZone expected = zone;
            expected.free(k);
            EXPECT_TRUE(isExact(outcome, expected));
            expectOnGrid(shape, outcome, grid.anyValueOf(inZone, k));
        }
        {
            SCOPED_TRACE("dbmResetClock");
            const Outcome outcome =
                outcomeOf(original, answeringTrue([&](raw_t* d) { dbmResetClock(d, dim, k, value); }));
            RefZone expected = zone;
            expected.reset(k, value);
            EXPECT_TRUE(isExact(outcome, expected));
            const ValuationTest someValue = grid.anyValueOf(inZone, k);
            const int64_t at = value * grid.scale();
            // A point belongs to the result when clock k stands at the new value and some value of
            // k, with the other clocks unchanged, lies in the old zone.
            expectOnGrid(shape, outcome, [&](const Valuation& u) { return u[k] == at && someValue(u); });
        }
    });
}

// A second zone that is often related to the first: itself, a part of it,
// its delay, or an unrelated zone.
RefZone relatedZone(CaseRandom& random, const RefZone& zone, int range) {
    // Independent random zones would seldom be equal or nested, which would leave most answers of
    // the comparison almost untested.
    RefZone other = zone;
    switch (random.below(4)) {
        case 0:
            return other;
        case 1: {
            const RandomConstraint c = randomConstraint(random, zone.dim(), range);
            other.add(c.i, c.j, c.bound);
            // The extra constraint may empty the zone or push its closure past the word. The zone
            // itself is returned then, so callers get a non-empty zone that has a raw form.
            return other.close() && other.fitsWord() ? other : zone;
        }
        case 2:
            other.up();
            return other;
        default:
            return randomZone(random, zone.dim(), range);
    }
}

relation_t expectedRelation(const RefZone& a, const RefZone& b) {
    // Inclusion is tested both ways: mutual inclusion is Equal, one direction alone Superset or
    // Subset, and neither Different.
    const bool superset = a.includes(b);
    const bool subset = b.includes(a);
    return superset && subset ? Equal : superset ? Superset : subset ? Subset : Different;
}

TEST(DbmRandom, HullRelaxAndComparisonsAgreeWithBothReferences) {
    forEachCase(44, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        ValuationGrid grid(shape.clocks, shape.range);
        const RefZone zone = randomZone(random, dim, shape.range);
        const RefZone other = relatedZone(random, zone, shape.range);
        const ValuationTest inZone = ValuationGrid::in(zone, grid.scale());
        const ValuationTest inOther = ValuationGrid::in(other, grid.scale());
        const std::vector<raw_t> d = zone.toRaw();
        const std::vector<raw_t> e = other.toRaw();
        {
            SCOPED_TRACE("dbmConvexHull");
            const Outcome hull = outcomeOf(d, answeringTrue([&](raw_t* m) { dbmConvexHull(m, e.data(), dim); }));
            // The hull takes the looser bound at each entry. For two closed matrices the result is
            // closed already: any path is at least as loose in the hull as in either zone.
            RefZone expected = zone;
            for (int i = 0; i < dim; ++i)
                for (int j = 0; j < dim; ++j)
                    if (zone.at(i, j).tighterThan(other.at(i, j))) expected.at(i, j) = other.at(i, j);
            EXPECT_TRUE(isExact(hull, expected));
            if (onGrid(shape)) {
                // The hull may hold points of neither zone, so the grid can only demand that both
                // are covered, not that the sets are equal.
                EXPECT_TRUE(grid.coveredBy(hull.matrix.data(), inZone));
                EXPECT_TRUE(grid.coveredBy(hull.matrix.data(), inOther));
            }
        }
        {
            SCOPED_TRACE("dbmRelax");
            // Starts at 0, unlike the choice of clock for free and reset, so the reference column
            // is relaxed in some cases too.
            const int k = random.below(dim);
            RefZone expected = zone;
            expected.relaxColumn(k);
            EXPECT_TRUE(isExact(outcomeOf(d, answeringTrue([&](raw_t* m) { dbmRelax(m, dim, k); })), expected));
        }
        {
            SCOPED_TRACE("dbmRelation");
            const relation_t relation = dbmRelation(d.data(), e.data(), dim);
            EXPECT_EQ(relation, expectedRelation(zone, other));
            if (onGrid(shape)) {
                // Inclusion on the grid is the absence of a counterexample: no point lies in the
                // first zone but outside the second.
                const bool zoneInOther = !grid.anyPoint([&](const Valuation& u) { return inZone(u) && !inOther(u); });
                const bool otherInZone = !grid.anyPoint([&](const Valuation& u) { return inOther(u) && !inZone(u); });
                EXPECT_EQ(relation == Superset || relation == Equal, otherInZone);
                EXPECT_EQ(relation == Subset || relation == Equal, zoneInOther);
            }
        }
        {
            SCOPED_TRACE("dbmHaveIntersection");
            RefZone both = zone;
            for (int i = 0; i < dim; ++i)
                for (int j = 0; j < dim; ++j) both.add(i, j, other.at(i, j));
            const bool meet = dbmHaveIntersection(d.data(), e.data(), dim);
            // Tested one way only. Answering true for disjoint zones passes, while answering false
            // for overlapping ones would make a caller drop valuations.
            if (both.close()) {
                EXPECT_TRUE(meet) << "overlapping zones reported disjoint";
            }
            if (onGrid(shape) && grid.anyPoint([&](const Valuation& u) { return inZone(u) && inOther(u); })) {
                EXPECT_TRUE(meet) << "zones with a common valuation reported disjoint";
            }
        }
        {
            SCOPED_TRACE("dbmIsInit and dbmIsUnbounded");
            RefZone initial(dim);
            // A random zone is rarely the initial one, so that zone is mixed in on purpose to see
            // dbmIsInit answer true as well.
            const RefZone& tested = random.chance(20) ? initial : zone;
            const std::vector<raw_t> t = tested.toRaw();
            bool unbounded = true;
            // Unbounded means that column 0 is infinite for each clock; lower bounds and
            // differences between clocks do not count.
            for (int i = 1; i < dim; ++i) unbounded = unbounded && !tested.at(i, 0).finite;
            EXPECT_EQ(dbmIsInit(t.data(), dim), tested.includes(initial) && initial.includes(tested));
            EXPECT_EQ(dbmIsUnbounded(t.data(), dim), unbounded);
        }
    });
}

// What an extrapolation may do to a closed matrix, at random: free rows
// (all infinite), zero columns (infinite below row 0, their lower bound
// raised towards (<= 0)) and other rows with a few bounds raised or made
// infinite. The tables name them as dbmCloseLoosened asks.
struct Loosening {
    std::vector<raw_t> matrix;
    // Rows with single entries raised. Row 0 may be among them, and a marked row may be unchanged
    // when the random raise was 0.
    uint32_t rows[kBitTableWords] = {};
    // Clocks whose column is infinite except for the diagonal and the lower bound in row 0.
    uint32_t zeroColumns[kBitTableWords] = {};
    // Clocks whose row is infinite except for the diagonal. Kept apart from `rows`, though a clock
    // may also be in `zeroColumns`.
    uint32_t freeRows[kBitTableWords] = {};
};

// `bound` raised by up to `range`, or made infinite; a lower bound of row 0
// stays at or below (<= 0).
raw_t raised(CaseRandom& random, raw_t bound, int range, bool rowZero) {
    if (!rowZero && random.chance(30)) return kInfinity;
    // Adding an even number keeps the strictness bit: (<= 3) is raw 7, and raised by 2 it is 11,
    // (<= 5). The sum is done in 64 bits because a bound near the end of the range could leave the
    // word.
    const int64_t higher = int64_t{bound} + 2 * int64_t{random.between(0, range)};
    // A lower bound looser than (<= 0) would allow negative clock values: raw -1, x >= 1, raised
    // by 2 would be 3 and is held at 1.
    if (rowZero) return static_cast<raw_t>(std::min<int64_t>(higher, kLeZero));
    return higher > kMaxFinite ? kInfinity : static_cast<raw_t>(higher);
}

Loosening randomLoosening(CaseRandom& random, const std::vector<raw_t>& closed, int dim, int range) {
    Loosening loose;
    loose.matrix = closed;
    raw_t* d = loose.matrix.data();
    // The shares are drawn once per matrix, so that some are hardly touched and others are mostly
    // infinite.
    const int freePercent = random.between(0, 40);
    const int zeroPercent = random.between(0, 60);
    const int rowPercent = random.between(0, 40);
    for (int k = 1; k < dim; ++k) {
        if (random.chance(zeroPercent)) {
            setClockBit(loose.zeroColumns, k);
            for (int i = 1; i < dim; ++i)
                if (i != k) d[i * dim + k] = kInfinity;
            // d[k] is entry (0, k), the lower bound of clock k, and the one entry of the column
            // besides the diagonal that stays finite.
            d[k] = raised(random, d[k], range, true);
        }
        if (random.chance(freePercent)) {
            setClockBit(loose.freeRows, k);
            for (int j = 0; j < dim; ++j)
                if (j != k) d[k * dim + j] = kInfinity;
        }
    }
    for (int i = 0; i < dim; ++i) {
        // A free row has nothing left to raise, and skipping it keeps `rows` and `freeRows`
        // disjoint.
        if (testClockBit(loose.freeRows, i) || !random.chance(rowPercent)) continue;
        const int count = random.between(1, 3);
        for (int n = 0; n < count; ++n) {
            const int j = random.below(dim);
            // Entries of a zero column were set above: infinite below row 0, and already raised in
            // row 0.
            if (j == i || (j > 0 && testClockBit(loose.zeroColumns, j))) continue;
            d[i * dim + j] = raised(random, d[i * dim + j], range, i == 0);
            // Set here and not before the loop, so a row whose picks were all skipped is not
            // marked.
            setClockBit(loose.rows, i);
        }
    }
    return loose;
}

void expectLoosenedClosureExact(const Shape& shape, const RefZone& zone, CaseRandom& random) {
    const int dim = shape.clocks + 1;
    const std::vector<raw_t> closed = zone.toRaw();
    // Each round loosens the same closed matrix afresh, so the rounds do not build on each other.
    for (int round = 0; round < 4; ++round) {
        const Loosening loose = randomLoosening(random, closed, dim, atEdge(shape) ? kEdgeRange : 2 * shape.range);
        // The full closure of the loosened matrix is the reference, which shows whether the
        // shortcut taken from the three tables missed an entry. Raising bounds can only enlarge a
        // zone, so an empty answer is not possible.
        const RefZone expected = RefZone::fromRaw(loose.matrix.data(), dim);
        EXPECT_TRUE(isExact(outcomeOf(loose.matrix, answeringTrue([&](raw_t* d) {
                                          dbmCloseLoosened(d, dim, loose.rows, loose.zeroColumns, loose.freeRows);
                                      })),
                            expected))
            << "round " << round;
    }
}

// A zone of many clocks of which the first few are bounded from above and
// bound each other, as the clocks of the busy processes of a large model
// are; the others are free.
RefZone boundCorner(CaseRandom& random, int dim, int range) {
    // Clocks 1 to `corner` are used, so `dim` must be at least 9.
    const int corner = random.between(3, 8);
    RefZone zone(dim);
    for (int k = 1; k <= corner; ++k) zone.add(k, 0, RefBound::lessEqual(random.between(0, range)));
    // Upper bounds of 0 or more cannot contradict x >= 0, so the result needs no check.
    zone.close();
    // Constraints that would empty the zone are left out.
    for (int step = 0; step < 3 * corner; ++step) {
        // A dimension of corner + 1 limits the constraint to the reference clock and the busy
        // ones.
        const RandomConstraint c = randomConstraint(random, corner + 1, range);
        RefZone trial = zone;
        trial.add(c.i, c.j, c.bound);
        // close() answers false for an empty zone. Keeping only successful trials leaves `zone`
        // closed and non-empty after each step.
        if (trial.close()) zone = trial;
    }
    return zone;
}

TEST(DbmRandom, LoosenedClosureAgreesWithTheFullClosure) {
    forEachCase(44, [](const Shape& shape, CaseRandom& random) {
        expectLoosenedClosureExact(shape, randomZone(random, shape.clocks + 1, shape.range), random);
    });
    // Zones of many clocks take other loops: with a few busy clocks, and at
    // the ends of the range too.
    for (uint32_t seed = 0; seed < 40; ++seed) {
        // Gives 24 to 43 clocks. Every fourth seed works at the edge and, being even, takes
        // randomZone below: seed 4 has 28 clocks at the edge, seed 7 has 31 clocks, range 8 and a
        // bound corner.
        const Shape shape{24 + static_cast<int>(seed % 20), seed % 4 == 0 ? kEdgeRange : 8, 1};
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << shape.clocks << " clocks");
        CaseRandom random(4400 + seed);
        const int dim = shape.clocks + 1;
        const RefZone zone = seed % 2 == 0 ? randomZone(random, dim, shape.range) : boundCorner(random, dim, shape.range);
        expectLoosenedClosureExact(shape, zone, random);
    }
}

// Extrapolation constants: small values, 0 and both markers.
std::vector<int32_t> randomConstants(CaseRandom& random, int dim, int range) {
    // Entry 0 belongs to the reference clock and stays 0.
    std::vector<int32_t> constants(dim, 0);
    // Now and then all constants are large or without limit, so that more zones lie within them
    // and the check for unchanged zones gets work.
    const bool generous = random.chance(25);
    for (int k = 1; k < dim; ++k) {
        const int pick = random.below(10);
        // Computed in 64 bits and cut off at kMaxConstant (536870911), because four times a range
        // near that limit would overflow an int.
        constants[k] = generous ? (pick < 2 ? kNoLimit : static_cast<int32_t>(std::min<int64_t>(4 * int64_t{range}, kMaxConstant)))
                       : pick == 0 ? kNoConstant
                       : pick == 1 ? kNoLimit
                       : pick == 2 ? 0
                                   : random.between(0, range);
    }
    return constants;
}

bool hasNoConstant(const std::vector<int32_t>& constants) {
    return std::find(constants.begin(), constants.end(), kNoConstant) != constants.end();
}

// No bound of the closed zone lies beyond the constants of its clocks.
bool withinConstants(const RefZone& zone, const std::vector<int32_t>& lower, const std::vector<int32_t>& upper) {
    for (int i = 0; i < zone.dim(); ++i) {
        for (int j = 0; j < zone.dim(); ++j) {
            const RefBound& b = zone.at(i, j);
            if (i == j || !b.finite) continue;
            // Row i limits clock i from above: x1 <= 7 with constant 5 lies beyond. The smaller of
            // the two constants is used, so a zone that passes is within both.
            if (i > 0 && b.constant > std::min(lower[i], upper[i])) return false;
            // Column j limits clock j from below, with the sign turned: x1 >= 7 is entry (0, 1)
            // with constant -7, which is below -5.
            if (j > 0 && b.constant < -std::min(lower[j], upper[j])) return false;
        }
    }
    return true;
}

using Extrapolation = void (*)(raw_t*, int, const std::vector<int32_t>&, const std::vector<int32_t>&);

// Gives the operation the shape of `Extrapolation`, so that the three can run through one loop.
// The second set of constants is ignored here.
void extrapolateMax(raw_t* d, int dim, const std::vector<int32_t>& m, const std::vector<int32_t>&) {
    dbmExtrapolateMax(d, dim, m.data());
}
void extrapolateMaxPlus(raw_t* d, int dim, const std::vector<int32_t>& m, const std::vector<int32_t>&) {
    dbmExtrapolateMaxPlus(d, dim, m.data());
}
// The one adapter that uses both sets, first the lower and then the upper constants.
void extrapolateLowerUpper(raw_t* d, int dim, const std::vector<int32_t>& l, const std::vector<int32_t>& u) {
    dbmExtrapolateLowerUpperPlus(d, dim, l.data(), u.data());
}

Outcome extrapolated(Extrapolation extrapolation, const std::vector<raw_t>& d, int dim,
                     const std::vector<int32_t>& lower, const std::vector<int32_t>& upper) {
    return outcomeOf(d, answeringTrue([&](raw_t* m) { extrapolation(m, dim, lower, upper); }));
}

TEST(DbmRandom, ExtrapolationsWidenToClosedZonesThatAgreeWithEachOther) {
    forEachCase(55, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        // Zones reach twice as far as most constants, so there are bounds beyond them to widen.
        const RefZone zone = randomZone(random, dim, atEdge(shape) ? kEdgeRange : 2 * shape.range);
        const std::vector<raw_t> d = zone.toRaw();
        const std::vector<int32_t> max = randomConstants(random, dim, shape.range);
        const std::vector<int32_t> lower = randomConstants(random, dim, shape.range);
        const std::vector<int32_t> upper = randomConstants(random, dim, shape.range);
        std::vector<int32_t> larger(dim);
        // The larger of the two constants of each clock, for comparing lower/upper with max-plus
        // at the end.
        for (int k = 0; k < dim; ++k) larger[k] = std::max(lower[k], upper[k]);

        struct Run {
            const char* name;
            Extrapolation extrapolation;
            // References to the vectors above, which outlive the table.
            const std::vector<int32_t>& lower;
            const std::vector<int32_t>& upper;
        };
        // The operations with one set of constants pass it twice, so the checks below can read
        // `lower` and `upper` for any run.
        const Run runs[] = {{"dbmExtrapolateMax", extrapolateMax, max, max},
                            {"dbmExtrapolateMaxPlus", extrapolateMaxPlus, max, max},
                            {"dbmExtrapolateLowerUpperPlus", extrapolateLowerUpper, lower, upper}};
        for (const Run& run : runs) {
            SCOPED_TRACE(run.name);
            const Outcome outcome = extrapolated(run.extrapolation, d, dim, run.lower, run.upper);
            // Difference bounds kept below their constants can chain past
            // the word; with small constants they never do.
            if (outcome.overflow) {
                EXPECT_TRUE(atEdge(shape)) << "BoundOverflow with small constants";
                // After an overflow there is no result to examine, and the remaining runs still go
                // on.
                continue;
            }
            const std::vector<raw_t>& result = outcome.matrix;
            // Compared with its own matrix read back: the result must already equal its closure.
            EXPECT_TRUE(isExact(outcome, RefZone::fromRaw(result.data(), dim))) << "result not exactly closed";
            EXPECT_TRUE(RefZone::fromRaw(result.data(), dim).includes(zone)) << "result lost valuations";
            // The closure skips such clocks, which is sound only because of this.
            for (int k = 1; k < dim; ++k) {
                if (run.lower[k] != kNoConstant) continue;
                for (int j = 0; j < dim; ++j) {
                    if (j == k) continue;
                    EXPECT_EQ(result[k * dim + j], kInfinity) << "row of clock " << k << " without constant";
                }
            }
            // The constants are checked for kNoConstant first, because such a clock loses its
            // bounds however small they are.
            if (!hasNoConstant(run.lower) && !hasNoConstant(run.upper) &&
                withinConstants(zone, run.lower, run.upper)) {
                EXPECT_EQ(result, d) << "zone within its constants was changed";
            }
        }

        const Outcome maxPlus = extrapolated(extrapolateMaxPlus, d, dim, max, max);
        const Outcome classic = extrapolated(extrapolateMax, d, dim, max, max);
        const Outcome luEqual = extrapolated(extrapolateLowerUpper, d, dim, max, max);
        const Outcome lu = extrapolated(extrapolateLowerUpper, d, dim, lower, upper);
        const Outcome maxPlusLarger = extrapolated(extrapolateMaxPlus, d, dim, larger, larger);
        // Max-plus drops at least the bounds that max drops, so its zone must hold the other. An
        // overflow on either side leaves nothing to compare.
        if (!maxPlus.overflow && !classic.overflow) {
            EXPECT_TRUE(RefZone::fromRaw(maxPlus.matrix.data(), dim).includes(RefZone::fromRaw(classic.matrix.data(), dim)))
                << "max not within max-plus";
        }
        // With equal lower and upper constants the two must behave alike even in whether they
        // overflow, so this is compared before the matrices.
        EXPECT_EQ(luEqual.overflow, maxPlus.overflow);
        if (!maxPlus.overflow) {
            EXPECT_EQ(luEqual.matrix, maxPlus.matrix) << "lower/upper with equal constants differs from max-plus";
        }
        // Replacing both constants of a clock by the larger one can only keep more bounds, so the
        // lower/upper zone must include the max-plus zone, not the other way round.
        if (!lu.overflow && !maxPlusLarger.overflow) {
            EXPECT_TRUE(RefZone::fromRaw(lu.matrix.data(), dim).includes(RefZone::fromRaw(maxPlusLarger.matrix.data(), dim)))
                << "lower/upper within max-plus of the larger constants";
        }
    });
}

}  // namespace
}  // namespace zones::test
