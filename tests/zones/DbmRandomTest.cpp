// Every matrix operation on random zones, against the two independent
// references: the closure of a constraint set (2 to 32 clocks) and the
// valuation grid (1 to 3 clocks). Each case has its own fixed seed, shown
// with any failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ReferenceZone.h"
#include "ValuationGrid.h"
#include "zones/ClockBits.h"
#include "zones/Dbm.h"

namespace zones::test {
namespace {

struct Shape {
    int clocks;
    int range;  // constants in -range..range
    int cases;
};

// Small zones checked on the grid as well; three clocks keep their
// constants small so that the grid stays small.
constexpr Shape kGridShapes[] = {{1, 8, 60}, {2, 8, 60}, {3, 2, 8}};
constexpr Shape kLargeShapes[] = {{5, 8, 40}, {8, 8, 30}, {16, 8, 10}, {32, 8, 5}};

bool onGrid(const Shape& shape) { return shape.clocks <= 3; }

// Runs `body` once per case of every shape with its own seed.
template <typename Body>
void forEachCase(uint32_t baseSeed, bool withLarge, Body body) {
    std::vector<Shape> shapes(std::begin(kGridShapes), std::end(kGridShapes));
    if (withLarge) shapes.insert(shapes.end(), std::begin(kLargeShapes), std::end(kLargeShapes));
    for (const Shape& shape : shapes) {
        for (int n = 0; n < shape.cases; ++n) {
            const uint32_t seed = baseSeed + 1000u * static_cast<uint32_t>(shape.clocks) + static_cast<uint32_t>(n);
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << shape.clocks << " clocks");
            CaseRandom random(seed);
            body(shape, random);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// The library's answer and matrix against the closed reference `expected`.
void expectResult(bool answer, const std::vector<raw_t>& dbm, RefZone expected) {
    const bool nonEmpty = expected.close();
    ASSERT_EQ(answer, nonEmpty) << "zone expected " << (nonEmpty ? "non-empty" : "empty");
    if (nonEmpty)
        EXPECT_TRUE(expected.equalsRaw(dbm.data())) << "expected\n"
                                                    << expected.describe() << "got\n"
                                                    << RefZone::fromRaw(dbm.data(), expected.dim()).describe();
    else
        EXPECT_LT(dbm[0], 1) << "empty zone not marked";
}

// Also on the grid: the same valuations, or none when the library answered
// empty.
void expectOnGrid(const Shape& shape, bool answer, const std::vector<raw_t>& dbm, const ValuationTest& test) {
    if (!onGrid(shape)) return;
    ValuationGrid grid(shape.clocks, shape.range);
    if (answer)
        EXPECT_TRUE(grid.sameSet(dbm.data(), test));
    else
        EXPECT_FALSE(grid.anyPoint(test)) << "zone answered empty has valuations";
}

uint32_t* allClocks(uint32_t (&bits)[kBitTableWords]) {
    std::fill(std::begin(bits), std::end(bits), ~uint32_t{0});
    return bits;
}

TEST(DbmRandom, ClosuresAgreeWithTheReferenceClosure) {
    forEachCase(11, true, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        const RefZone unclosed = randomUnclosed(random, dim, shape.range);
        {
            SCOPED_TRACE("dbmClose");
            std::vector<raw_t> d = unclosed.toRaw();
            expectResult(dbmClose(d.data(), dim), d, unclosed);
        }
        {
            SCOPED_TRACE("dbmCloseThrough every pivot");
            std::vector<raw_t> d = unclosed.toRaw();
            bool answer = true;
            for (int k = 0; k < dim && answer; ++k) answer = dbmCloseThrough(d.data(), dim, k);
            expectResult(answer, d, unclosed);
        }
        {
            SCOPED_TRACE("dbmCloseMarked with every clock");
            std::vector<raw_t> d = unclosed.toRaw();
            uint32_t bits[kBitTableWords];
            expectResult(dbmCloseMarked(d.data(), dim, allClocks(bits)), d, unclosed);
        }
        {
            SCOPED_TRACE("dbmCloseAfterChange");
            RefZone zone = randomZone(random, dim, shape.range);
            for (int attempt = 0; attempt < 20; ++attempt) {
                const RandomConstraint c = randomConstraint(random, dim, shape.range);
                const bool contradicts = c.bound.plus(zone.at(c.j, c.i)).tighterThan(RefBound::lessEqual(0));
                if (!c.bound.tighterThan(zone.at(c.i, c.j)) || contradicts) continue;
                std::vector<raw_t> d = zone.toRaw();
                d[c.i * dim + c.j] = c.bound.toRaw();
                dbmCloseAfterChange(d.data(), dim, c.i, c.j);
                zone.add(c.i, c.j, c.bound);
                expectResult(true, d, zone);
                break;
            }
        }
    });
}

TEST(DbmRandom, ConstrainingAgreesWithBothReferences) {
    forEachCase(22, true, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        const int64_t scale = ValuationGrid(shape.clocks, shape.range).scale();
        const RefZone zone = randomZone(random, dim, shape.range);
        std::vector<RandomConstraint> added;
        const int count = random.between(1, 4);
        for (int n = 0; n < count; ++n) added.push_back(randomConstraint(random, dim, shape.range));
        RefZone combined = zone;
        for (const RandomConstraint& c : added) combined.add(c.i, c.j, c.bound);
        {
            SCOPED_TRACE("dbmConstrain");
            std::vector<raw_t> d = zone.toRaw();
            RefZone expected = zone;
            expected.add(added[0].i, added[0].j, added[0].bound);
            const bool answer = dbmConstrain(d.data(), dim, added[0].i, added[0].j, added[0].bound.toRaw());
            expectResult(answer, d, expected);
            expectOnGrid(shape, answer, d, ValuationGrid::in(expected, scale));
        }
        {
            SCOPED_TRACE("dbmConstrainMany");
            std::vector<raw_t> d = zone.toRaw();
            std::vector<constraint_t> constraints;
            for (const RandomConstraint& c : added) constraints.push_back({c.i, c.j, c.bound.toRaw()});
            const bool answer = dbmConstrainMany(d.data(), dim, constraints.data(), count);
            expectResult(answer, d, combined);
            expectOnGrid(shape, answer, d, ValuationGrid::in(combined, scale));
        }
        {
            SCOPED_TRACE("dbmConstrainMarked, then dbmCloseMarked");
            std::vector<raw_t> d = zone.toRaw();
            uint32_t bits[kBitTableWords] = {};
            bool answer = true;
            for (const RandomConstraint& c : added)
                answer = answer && dbmConstrainMarked(d.data(), dim, c.i, c.j, c.bound.toRaw(), bits);
            if (answer)
                expectResult(dbmCloseMarked(d.data(), dim, bits), d, combined);
            else
                EXPECT_FALSE(RefZone(combined).close()) << "contradiction reported for a non-empty zone";
        }
        {
            SCOPED_TRACE("dbmConstrainToValue");
            const int k = random.between(1, dim - 1);
            const int value = random.between(-1, shape.range);
            std::vector<raw_t> d = zone.toRaw();
            RefZone expected = zone;
            expected.add(k, 0, RefBound::lessEqual(value));
            expected.add(0, k, RefBound::lessEqual(-value));
            const bool answer = dbmConstrainToValue(d.data(), dim, k, value);
            expectResult(answer, d, expected);
            expectOnGrid(shape, answer, d, ValuationGrid::in(expected, scale));
        }
        {
            SCOPED_TRACE("dbmIntersect");
            const RefZone other = randomZone(random, dim, shape.range);
            std::vector<raw_t> d = zone.toRaw();
            const std::vector<raw_t> e = other.toRaw();
            RefZone expected = zone;
            for (int i = 0; i < dim; ++i)
                for (int j = 0; j < dim; ++j) expected.add(i, j, other.at(i, j));
            const bool answer = dbmIntersect(d.data(), e.data(), dim);
            expectResult(answer, d, expected);
            const ValuationTest inZone = ValuationGrid::in(zone, scale);
            const ValuationTest inOther = ValuationGrid::in(other, scale);
            expectOnGrid(shape, answer, d, [&](const Valuation& u) { return inZone(u) && inOther(u); });
        }
    });
}

TEST(DbmRandom, DelayAndResetAgreeWithBothReferences) {
    forEachCase(33, true, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        const RefZone zone = randomZone(random, dim, shape.range);
        const std::vector<raw_t> original = zone.toRaw();
        ValuationGrid grid(shape.clocks, shape.range);
        const ValuationTest inZone = ValuationGrid::in(zone, grid.scale());
        const int k = random.between(1, shape.clocks);
        const int value = random.between(0, shape.range);
        {
            SCOPED_TRACE("dbmUp");
            std::vector<raw_t> d = original;
            dbmUp(d.data(), dim);
            RefZone expected = zone;
            expected.up();
            expectResult(true, d, expected);
            expectOnGrid(shape, true, d, grid.delayedFrom(inZone));
        }
        {
            SCOPED_TRACE("dbmDown");
            std::vector<raw_t> d = original;
            dbmDown(d.data(), dim, 1);
            // Past the grid only its shape is known: closed and holding the zone.
            RefZone closed = RefZone::fromRaw(d.data(), dim);
            expectResult(true, d, closed);
            EXPECT_TRUE(closed.includes(zone));
            expectOnGrid(shape, true, d, grid.delayingInto(inZone));
        }
        {
            SCOPED_TRACE("dbmFreeClock");
            std::vector<raw_t> d = original;
            dbmFreeClock(d.data(), dim, k);
            RefZone expected = zone;
            expected.free(k);
            expectResult(true, d, expected);
            expectOnGrid(shape, true, d, grid.anyValueOf(inZone, k));
        }
        {
            SCOPED_TRACE("dbmResetClock");
            std::vector<raw_t> d = original;
            dbmResetClock(d.data(), dim, k, value);
            RefZone expected = zone;
            expected.reset(k, value);
            expectResult(true, d, expected);
            const ValuationTest someValue = grid.anyValueOf(inZone, k);
            const int64_t at = value * grid.scale();
            expectOnGrid(shape, true, d, [&](const Valuation& u) { return u[k] == at && someValue(u); });
        }
    });
}

// A second zone that is often related to the first: itself, a part of it,
// its delay, or an unrelated zone.
RefZone relatedZone(CaseRandom& random, const RefZone& zone, int range) {
    RefZone other = zone;
    switch (random.below(4)) {
        case 0:
            return other;
        case 1: {
            const RandomConstraint c = randomConstraint(random, zone.dim(), range);
            other.add(c.i, c.j, c.bound);
            return other.close() ? other : zone;
        }
        case 2:
            other.up();
            return other;
        default:
            return randomZone(random, zone.dim(), range);
    }
}

relation_t expectedRelation(const RefZone& a, const RefZone& b) {
    const bool superset = a.includes(b);
    const bool subset = b.includes(a);
    return superset && subset ? Equal : superset ? Superset : subset ? Subset : Different;
}

TEST(DbmRandom, HullRelaxAndComparisonsAgreeWithBothReferences) {
    forEachCase(44, true, [](const Shape& shape, CaseRandom& random) {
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
            std::vector<raw_t> hull = d;
            dbmConvexHull(hull.data(), e.data(), dim);
            RefZone expected = zone;
            for (int i = 0; i < dim; ++i)
                for (int j = 0; j < dim; ++j)
                    if (zone.at(i, j).tighterThan(other.at(i, j))) expected.at(i, j) = other.at(i, j);
            expectResult(true, hull, expected);
            if (onGrid(shape)) {
                EXPECT_TRUE(grid.coveredBy(hull.data(), inZone));
                EXPECT_TRUE(grid.coveredBy(hull.data(), inOther));
            }
        }
        {
            SCOPED_TRACE("dbmRelax");
            const int k = random.below(dim);
            std::vector<raw_t> relaxed = d;
            dbmRelax(relaxed.data(), dim, k);
            RefZone expected = zone;
            expected.relaxColumn(k);
            expectResult(true, relaxed, expected);
        }
        {
            SCOPED_TRACE("dbmRelation");
            const relation_t relation = dbmRelation(d.data(), e.data(), dim);
            EXPECT_EQ(relation, expectedRelation(zone, other));
            if (onGrid(shape)) {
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
            const RefZone& tested = random.chance(20) ? initial : zone;
            const std::vector<raw_t> t = tested.toRaw();
            bool unbounded = true;
            for (int i = 1; i < dim; ++i) unbounded = unbounded && !tested.at(i, 0).finite;
            EXPECT_EQ(dbmIsInit(t.data(), dim), tested.includes(initial) && initial.includes(tested));
            EXPECT_EQ(dbmIsUnbounded(t.data(), dim), unbounded);
        }
    });
}

// Extrapolation constants: small values, 0 and both markers.
std::vector<int32_t> randomConstants(CaseRandom& random, int dim, int range) {
    std::vector<int32_t> constants(dim, 0);
    const bool generous = random.chance(25);
    for (int k = 1; k < dim; ++k) {
        const int pick = random.below(10);
        constants[k] = generous ? (pick < 2 ? kNoLimit : 4 * range)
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
            if (i > 0 && b.constant > std::min(lower[i], upper[i])) return false;
            if (j > 0 && b.constant < -std::min(lower[j], upper[j])) return false;
        }
    }
    return true;
}

using Extrapolation = void (*)(raw_t*, int, const std::vector<int32_t>&, const std::vector<int32_t>&);

void extrapolateMax(raw_t* d, int dim, const std::vector<int32_t>& m, const std::vector<int32_t>&) {
    dbmExtrapolateMax(d, dim, m.data());
}
void extrapolateMaxPlus(raw_t* d, int dim, const std::vector<int32_t>& m, const std::vector<int32_t>&) {
    dbmExtrapolateMaxPlus(d, dim, m.data());
}
void extrapolateLowerUpper(raw_t* d, int dim, const std::vector<int32_t>& l, const std::vector<int32_t>& u) {
    dbmExtrapolateLowerUpperPlus(d, dim, l.data(), u.data());
}

std::vector<raw_t> extrapolated(Extrapolation extrapolation, const std::vector<raw_t>& d, int dim,
                                const std::vector<int32_t>& lower, const std::vector<int32_t>& upper) {
    std::vector<raw_t> result = d;
    extrapolation(result.data(), dim, lower, upper);
    return result;
}

TEST(DbmRandom, ExtrapolationsWidenToClosedZonesThatAgreeWithEachOther) {
    forEachCase(55, true, [](const Shape& shape, CaseRandom& random) {
        const int dim = shape.clocks + 1;
        const RefZone zone = randomZone(random, dim, 2 * shape.range);
        const std::vector<raw_t> d = zone.toRaw();
        const std::vector<int32_t> max = randomConstants(random, dim, shape.range);
        const std::vector<int32_t> lower = randomConstants(random, dim, shape.range);
        const std::vector<int32_t> upper = randomConstants(random, dim, shape.range);
        std::vector<int32_t> larger(dim);
        for (int k = 0; k < dim; ++k) larger[k] = std::max(lower[k], upper[k]);

        struct Run {
            const char* name;
            Extrapolation extrapolation;
            const std::vector<int32_t>& lower;
            const std::vector<int32_t>& upper;
        };
        const Run runs[] = {{"dbmExtrapolateMax", extrapolateMax, max, max},
                            {"dbmExtrapolateMaxPlus", extrapolateMaxPlus, max, max},
                            {"dbmExtrapolateLowerUpperPlus", extrapolateLowerUpper, lower, upper}};
        for (const Run& run : runs) {
            SCOPED_TRACE(run.name);
            std::vector<raw_t> result = extrapolated(run.extrapolation, d, dim, run.lower, run.upper);
            std::vector<raw_t> closed = result;
            ASSERT_TRUE(dbmClose(closed.data(), dim));
            EXPECT_EQ(closed, result) << "result not closed";
            EXPECT_TRUE(RefZone::fromRaw(result.data(), dim).includes(zone)) << "result lost valuations";
            // The closure skips such clocks, which is sound only because of this.
            for (int k = 1; k < dim; ++k) {
                if (run.lower[k] != kNoConstant) continue;
                for (int j = 0; j < dim; ++j) {
                    if (j == k) continue;
                    EXPECT_EQ(result[k * dim + j], kInfinity) << "row of clock " << k << " without constant";
                }
            }
            if (!hasNoConstant(run.lower) && !hasNoConstant(run.upper) &&
                withinConstants(zone, run.lower, run.upper)) {
                EXPECT_EQ(result, d) << "zone within its constants was changed";
            }
        }

        const std::vector<raw_t> maxPlus = extrapolated(extrapolateMaxPlus, d, dim, max, max);
        const std::vector<raw_t> classic = extrapolated(extrapolateMax, d, dim, max, max);
        EXPECT_TRUE(RefZone::fromRaw(maxPlus.data(), dim).includes(RefZone::fromRaw(classic.data(), dim)))
            << "max not within max-plus";
        EXPECT_EQ(extrapolated(extrapolateLowerUpper, d, dim, max, max), maxPlus)
            << "lower/upper with equal constants differs from max-plus";
        const std::vector<raw_t> lu = extrapolated(extrapolateLowerUpper, d, dim, lower, upper);
        const std::vector<raw_t> maxPlusLarger = extrapolated(extrapolateMaxPlus, d, dim, larger, larger);
        EXPECT_TRUE(RefZone::fromRaw(lu.data(), dim).includes(RefZone::fromRaw(maxPlusLarger.data(), dim)))
            << "lower/upper within max-plus of the larger constants";
    });
}

}  // namespace
}  // namespace zones::test
