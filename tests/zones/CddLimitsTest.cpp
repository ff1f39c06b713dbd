// The diagram package at its limits: a work stack that must grow, nodes
// wider than a manager array's first size or than a page, bounds near the
// largest constant, and paths through every level of the largest zone.

#include <random>

#include "tests/zones/CddFixture.h"

namespace zones::test {
namespace {

using CddLimits = CddTest;

constexpr raw_t le(int32_t c) { return nonStrictBound(c); }

TEST_F(CddLimits, TheWorkStackGrowsForWideReleases) {
    start(3, 16);
    ddSetRehashHook(nullptr);
    {
        std::vector<CddInterval> intervals;
        for (int m = 0; m < 3000; ++m) {
            CddInterval below[] = {{ddFalse, le(m)}, {ddTrue, kInfinity}};
            intervals.push_back({ddMakeDiffNode(1, below, 2), le(m)});
        }
        intervals.back().upper = kInfinity;
        CDDHandle wide(ddMakeDiffNode(0, intervals.data(), static_cast<int>(intervals.size())));
        ASSERT_NE(wide.get(), ddNull);
        EXPECT_EQ(cddtest::view(wide).children.size(), 3000u);
    }  // released at once: every child dies
    EXPECT_GT(cddtest::scratchCapacity(), 3000u);
    expectConsistentCounters();
    EXPECT_EQ(cddtest::census()[1].dead, 3000);
    EXPECT_EQ(diagnostics(), "");
}

TEST_F(CddLimits, TheWorkStackGrowsForWideNodesAtManyLevels) {
    const int dim = 5;
    start(dim, 16, 1009);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> constant(0, 12);
    std::vector<Matrix> zones;
    CDDHandle cover(ddFalse);
    CDDHandle cut(ddFalse);
    for (int k = 0; k < 40; ++k) {
        Matrix zone(dim);
        for (int i = 1; i < dim; ++i) {
            dbmConstrain(zone.data(), dim, i, 0, le(constant(random) + 3));
            dbmConstrain(zone.data(), dim, 0, i, le(-constant(random) / 4));
        }
        CDDHandle diagram(zoneDiagram(zone));
        CDDHandle& into = k % 2 == 0 ? cover : cut;
        into = CDDHandle(ddNegate(ddApply(ddNegate(into), ddNegate(diagram), 0)));
        zones.push_back(zone);
    }
    CDDHandle rest(ddReduce(ddApply(cover, ddNegate(cut), 0)));
    EXPECT_GT(cddtest::scratchCapacity(), 16u);
    std::uniform_int_distribution<int64_t> value(0, 16 * dim);
    for (int sample = 0; sample < 20000; ++sample) {
        std::vector<int64_t> valuation(dim, 0);
        for (int i = 1; i < dim; ++i) valuation[static_cast<std::size_t>(i)] = value(random);
        bool inCover = false;
        bool inCut = false;
        for (std::size_t k = 0; k < zones.size(); ++k)
            (k % 2 == 0 ? inCover : inCut) |= zoneHolds(zones[k], valuation, dim);
        ASSERT_EQ(holds(rest, valuation, dim), inCover && !inCut);
    }
}

// x1 >= C and x_{k+1} - x_k >= C: the path's distances pass -5C, far
// below what 32 bits hold.
TEST_F(CddLimits, ChainsOfTheLargestConstantReduce) {
    const int dim = 7;
    start(dim);
    const int32_t c = kMaxConstant;
    CDDHandle chain(zoneDiagram(Matrix::closedFrom(dim, {{0, 1, le(-c)}})));
    for (int k = 1; k < dim - 1; ++k) {
        CDDHandle step(zoneDiagram(Matrix::closedFrom(dim, {{k, k + 1, le(-c)}})));
        chain = CDDHandle(ddApply(chain, step, 0));
    }
    CDDHandle reduced(ddReduce(chain));
    EXPECT_NE(reduced.get(), ddFalse);
    // And one more step back makes it empty: x6 - x1 <= C contradicts 5C.
    CDDHandle back(zoneDiagram(Matrix::closedFrom(dim, {{dim - 1, 1, le(c)}})));
    EXPECT_EQ(ddReduce(ddApply(chain, back, 0)), ddFalse);
}

class CddWideNodes : public CddTest {
protected:
    // ddTrue minus the zones x1 - x2 == k, k = 1..40.
    ddref_t subtractDiagonals() {
        CDDHandle rest(ddTrue);
        for (int k = 1; k <= 40; ++k) {
            CDDHandle zone(zoneDiagram(Matrix::closedFrom(3, {{1, 2, le(k)}, {2, 1, le(-k)}})));
            rest = CDDHandle(ddApply(rest, ddNegate(zone), 0));
        }
        ddref_t answer = rest;
        ddRef(answer);
        rest = CDDHandle();
        ddDeref(answer);
        return answer;
    }
};

// Wider than the first size of the manager array (64 intervals).
TEST_F(CddWideNodes, NodesOfManyIntervalsAreMadeOnDemand) {
    start(3);
    CDDHandle rest(subtractDiagonals());
    ASSERT_NE(rest.get(), ddNull);
    int widest = 0;
    for (const cddtest::ManagerCensus& entry : cddtest::census())
        if (entry.tableNodes > 0) widest = std::max(widest, static_cast<int>(entry.width));
    EXPECT_EQ(widest, 81);
    // Along x1 >= 40 the node at level (2, 1) cuts out all forty points.
    ddref_t at = rest;
    while (cddtest::view(at).level != ddDifferenceLevel(2, 1)) at = cddtest::view(at).children.back().child;
    EXPECT_EQ(cddtest::view(at).children.size(), 81u);
    forEachGridPoint(3, 82, 3, [&](const std::vector<int64_t>& valuation) {
        bool onDiagonal = valuation[1] != valuation[2] && (valuation[1] - valuation[2]) % 3 == 0 &&
                          valuation[1] - valuation[2] >= 3 && valuation[1] - valuation[2] <= 120;
        if (holds(rest, valuation, 3) == onDiagonal) ADD_FAILURE() << valuation[1] << " " << valuation[2];
    });
    EXPECT_EQ(diagnostics(), "");
}

TEST_F(CddWideNodes, ANodeBeyondTheLimitAnswersNullAndGivesEveryCountBack) {
    start(3);
    ddSetCollectHook(nullptr);
    cddtest::setWidthLimit(8);
    cddtest::collectAll();
    CensusTotals before = censusTotals();
    EXPECT_EQ(subtractDiagonals(), ddNull);
    EXPECT_EQ(diagnostics(), "CDD Error: -21\n");
    EXPECT_EQ(ddApply(ddNull, ddTrue, 0), ddNull);
    EXPECT_EQ(ddReduce(ddNull), ddNull);
    expectConsistentCounters();
    cddtest::collectAll();
    CensusTotals after = censusTotals();
    EXPECT_EQ(after.unsaturated, before.unsaturated);
    EXPECT_EQ(after.countSum, before.countSum);
    EXPECT_EQ(diagnostics(), "CDD Error: -21\n");
}

// A budget of steps stops the walks: past it apply and reduce answer null,
// with no report and every count given back, until a new budget is set;
// within it, or with no limit, they answer as without one.
TEST_F(CddWideNodes, WalksPastTheirStepBudgetAnswerNullAndGiveEveryCountBack) {
    start(3);
    ddSetCollectHook(nullptr);
    EXPECT_EQ(ddStepBudget(), -1);
    CDDHandle expected(subtractDiagonals());
    ASSERT_NE(expected.get(), ddNull);
    cddtest::collectAll();
    CensusTotals before = censusTotals();
    ddSetStepBudget(50);
    EXPECT_EQ(subtractDiagonals(), ddNull);
    EXPECT_EQ(ddStepBudget(), 0);
    EXPECT_EQ(ddReduce(expected), ddNull);
    EXPECT_EQ(diagnostics(), "");
    expectConsistentCounters();
    cddtest::collectAll();
    CensusTotals after = censusTotals();
    EXPECT_EQ(after.unsaturated, before.unsaturated);
    EXPECT_EQ(after.countSum, before.countSum);

    ddSetStepBudget(1000000);
    CDDHandle again(subtractDiagonals());
    EXPECT_EQ(again.get(), expected.get());
    EXPECT_GT(ddStepBudget(), 0);
    EXPECT_LT(ddStepBudget(), 1000000);
    ddSetStepBudget(-5);
    EXPECT_EQ(ddStepBudget(), -1);
    EXPECT_EQ(ddReduce(expected), ddReduce(again));
}

}  // namespace
}  // namespace zones::test

namespace zones::test {
namespace {

// Every clock of the largest zone bounded against every other: a path
// through all 32,385 levels.
Matrix everyPairBounded(int32_t lastUpper) {
    const int dim = kMaxDimension;
    Matrix zone(dim);
    for (int i = 1; i < dim; ++i) {
        zone(i, 0) = le(i == dim - 1 ? lastUpper : 10);
        for (int j = 1; j < dim; ++j)
            if (i != j) zone(i, j) = le(5);
    }
    EXPECT_TRUE(dbmClose(zone.data(), dim));
    return zone;
}

// The second zone differs in the last clock's bound only: it shares the
// path's constants, so the difference is one path again. (Zones differing
// at every level would hang a copy of the rest of the path off every level,
// and reduction walks each copy under its own path.)
TEST_F(CddLimits, APathThroughEveryLevel) {
    const int dim = kMaxDimension;
    start(dim);
    ddSetRehashHook(nullptr);
    ASSERT_EQ(cdd::thePackage.levels.size(), 32385u);
    Matrix first = everyPairBounded(10);
    Matrix second = everyPairBounded(9);
    CDDHandle a(zoneDiagram(first));
    int depth = 0;
    for (ddref_t at = a; !cddtest::view(at).terminal; ++depth) at = cddtest::view(at).children[1].child;
    EXPECT_EQ(depth, 32385);
    CDDHandle b(zoneDiagram(second));
    CDDHandle rest(ddReduce(ddApply(a, ddNegate(b), 0)));
    ASSERT_NE(rest.get(), ddFalse);
    std::vector<int64_t> valuation(dim, 5);
    valuation[0] = 0;
    valuation[dim - 1] = 10;
    EXPECT_TRUE(holds(rest, valuation, 1));
    valuation[dim - 1] = 9;
    EXPECT_FALSE(holds(rest, valuation, 1));
    // The one zone of the difference: the first zone with x254 > 9.
    Matrix extracted(dim);
    CDDHandle left(ddReduce(ddExtractZone(rest, extracted.data(), dim)));
    EXPECT_EQ(left.get(), ddFalse);
    Matrix expected = first;
    ASSERT_TRUE(dbmConstrain(expected.data(), dim, 0, dim - 1, strictBound(-9)));
    EXPECT_TRUE(extracted == expected);
}

}  // namespace
}  // namespace zones::test
