// Fixtures of the diagram operations with exact interval lists.

#include <memory>

#include "tests/zones/CddFixture.h"
#include "zones/Region.h"

namespace zones::test {
namespace {

using CddOperation = CddTest;
using Intervals = std::vector<std::pair<ddref_t, raw_t>>;

// The expected lists below are written in raw values: le(c) is 2c + 1 and lt(c) is 2c, so le(5) is
// 11, le(3) is 7 and lt(2) is 4. A strict bound sorts just before the non-strict one of the same
// constant.
constexpr raw_t le(int32_t c) { return nonStrictBound(c); }
constexpr raw_t lt(int32_t c) { return strictBound(c); }

TEST_F(CddOperation, ADiagramWithItsComplementMakesNoNode) {
    start(3);
    CDDHandle a(zoneDiagram(Matrix::closedFrom(3, {{1, 0, le(5)}, {2, 1, lt(1)}})));
    // Operation 0 is conjunction and 1 is exclusive or. Equal, complementary and terminal operands
    // must be answered from the references alone, so the table count taken here may not move.
    int before = censusTotals().tableNodes;
    EXPECT_EQ(ddApply(a, ddNegate(a), 0), ddFalse);
    EXPECT_EQ(ddApply(a, ddNegate(a), 1), ddTrue);
    EXPECT_EQ(ddApply(a, a, 1), ddFalse);
    EXPECT_EQ(ddApply(a, a, 0), a.get());
    EXPECT_EQ(ddApply(ddTrue, a, 1), ddNegate(a));
    EXPECT_EQ(censusTotals().tableNodes, before);
}

TEST_F(CddOperation, TheDiagramOfABoundedClockIsOneNode) {
    start(2);
    CDDHandle zone(zoneDiagram(Matrix::closedFrom(2, {{0, 1, le(-2)}, {1, 0, le(5)}})));
    EXPECT_EQ(cddtest::view(zone).level, 0);
    // Each entry is a child and the upper end of its interval. x1 >= 2 starts where x1 < 2 ends,
    // which is lt(2) = 4, and x1 <= 5 ends at le(5) = 11.
    EXPECT_EQ(intervalList(zone), (Intervals{{ddFalse, 4}, {ddTrue, 11}, {ddFalse, kInfinity}}));
}

TEST_F(CddOperation, ConjunctionWithAComplementCutsAnInterval) {
    start(2);
    CDDHandle upTo5(zoneDiagram(Matrix::closedFrom(2, {{1, 0, le(5)}})));
    CDDHandle upTo3(zoneDiagram(Matrix::closedFrom(2, {{1, 0, le(3)}})));
    CDDHandle between(ddApply(upTo5, ddNegate(upTo3), 0));
    EXPECT_EQ(intervalList(between), (Intervals{{ddFalse, 7}, {ddTrue, 11}, {ddFalse, kInfinity}}));
    // Exclusive or of the two is the same set.
    EXPECT_EQ(ddApply(upTo5, upTo3, 1), between.get());
    // Cached: the same answer again.
    EXPECT_EQ(ddApply(ddNegate(upTo3), upTo5, 0), between.get());
}

// The conjunction of x1 < 2, x2 > 5 and x2 - x1 < 1: one node per
// constraint, and no valuation (the cycle 2 + 1 - 5 is negative).
CDDHandle negativeCycleChain() {
    CDDHandle x1Below2(zoneDiagram(Matrix::closedFrom(3, {{1, 0, lt(2)}})));
    CDDHandle x2Above5(zoneDiagram(Matrix::closedFrom(3, {{0, 2, lt(-5)}})));
    CDDHandle close(zoneDiagram(Matrix::closedFrom(3, {{2, 1, lt(1)}})));
    // The three constraints sit on levels 0, 1 and 2, and apply works level by level, so it does
    // not notice that they contradict each other. Only reduction adds up bounds along a path.
    return CDDHandle(ddApply(ddApply(x1Below2, x2Above5, 0), close, 0));
}

TEST_F(CddOperation, ANegativeCycleAlongAPathReducesToFalse) {
    start(3);
    CDDHandle chain = negativeCycleChain();
    ASSERT_NE(chain.get(), ddFalse);
    int nodes = 0;
    for (ddref_t at = chain; !cddtest::view(at).terminal; ++nodes) {
        std::vector<CddInterval> children = cddtest::view(at).children;
        // Each node on the chain has one child that is not ddFalse: the first for an upper bound
        // such as x1 < 2, the second for a lower bound such as x2 > 5.
        at = children[0].child != ddFalse ? children[0].child : children[1].child;
    }
    EXPECT_EQ(nodes, 3);
    EXPECT_EQ(ddReduce(chain), ddFalse);
}

// x2 <= x1 < 2 <= x2: empty only because one bound is strict.
TEST_F(CddOperation, AZeroCycleWithAStrictBoundIsInconsistent) {
    start(3);
    CDDHandle x2AtLeast2(zoneDiagram(Matrix::closedFrom(3, {{0, 2, le(-2)}})));
    CDDHandle x2UpToX1(zoneDiagram(Matrix::closedFrom(3, {{2, 1, le(0)}})));
    for (raw_t x1Bound : {lt(2), le(2)}) {
        CDDHandle x1Below(zoneDiagram(Matrix::closedFrom(3, {{1, 0, x1Bound}})));
        CDDHandle chain(ddApply(ddApply(x1Below, x2AtLeast2, 0), x2UpToX1, 0));
        // With lt(2) the cycle sums to 2 - 2 + 0 = 0 with a strict bound in it, so nothing is
        // left. With le(2) the sum is the same, but x1 = x2 = 2 is a solution and the diagram must
        // survive.
        EXPECT_EQ(ddReduce(chain) == ddFalse, x1Bound == lt(2));
    }
}

TEST_F(CddOperation, ReductionDropsUnreachableIntervalsAndKeepsReducedNodes) {
    start(3);
    // x1 <= 3 under a node that also tests x1 > 7.
    CDDHandle small(zoneDiagram(Matrix::closedFrom(3, {{1, 0, le(3)}, {2, 0, le(1)}})));
    CDDHandle large(zoneDiagram(Matrix::closedFrom(3, {{0, 1, lt(-7)}, {2, 0, le(4)}})));
    // The inner part is the union of small and large, written as the complement of the conjunction
    // of complements. Cutting it with small again must leave the set of small.
    CDDHandle both(ddApply(ddNegate(ddApply(ddNegate(small), ddNegate(large), 0)), small, 0));
    CDDHandle oneClock(zoneDiagram(Matrix::closedFrom(2, {{1, 0, le(3)}})));
    EXPECT_EQ(ddReduce(oneClock), oneClock.get());
    CDDHandle reduced(ddReduce(both));
    forEachGridPoint(3, 10, 3, [&](const std::vector<int64_t>& valuation) {
        EXPECT_EQ(holds(reduced, valuation, 3), holds(small, valuation, 3));
    });
    // Nodes are canonical, so comparing references is enough to show that a second reduction
    // changes nothing.
    EXPECT_EQ(ddReduce(reduced), reduced.get());
}

TEST_F(CddOperation, BooleanLevelsAreCombinedChildWise) {
    start(2);
    ddAddBooleans(2);
    // With two clocks there is one difference level, 0, so the two booleans get levels 1 and 2.
    CDDHandle p(ddMakeBoolNode(1, ddFalse, ddTrue));
    CDDHandle q(ddMakeBoolNode(2, ddFalse, ddTrue));
    CDDHandle pAndQ(ddApply(p, q, 0));
    CDDHandle pXorQ(ddApply(p, q, 1));
    auto value = [](ddref_t diagram, bool pv, bool qv) {
        for (;;) {
            cddtest::NodeView seen = cddtest::view(diagram);
            if (seen.terminal) return diagram == ddTrue;
            // Child 0 is the branch for false and child 1 the branch for true. The children in a
            // view already carry the complement of the reference, so the walk needs no parity of
            // its own.
            diagram = seen.children[(seen.level == 1 ? pv : qv) ? 1 : 0].child;
        }
    };
    for (bool pv : {false, true}) {
        for (bool qv : {false, true}) {
            EXPECT_EQ(value(pAndQ, pv, qv), pv && qv);
            EXPECT_EQ(value(pXorQ, pv, qv), pv != qv);
            EXPECT_EQ(value(ddReduce(pXorQ), pv, qv), pv != qv);
        }
    }
}

TEST_F(CddOperation, ExtractingTheOnlyZoneLeavesNothing) {
    start(2);
    CDDHandle upTo5(zoneDiagram(Matrix::closedFrom(2, {{1, 0, le(5)}})));
    CDDHandle upTo3(zoneDiagram(Matrix::closedFrom(2, {{1, 0, le(3)}})));
    CDDHandle between(ddApply(upTo5, ddNegate(upTo3), 0));
    Matrix extracted(2);
    // The call writes one zone into the matrix and returns what is left of the diagram. This one
    // has a single path to ddTrue, so ddFalse remains.
    EXPECT_EQ(ddExtractZone(between, extracted.data(), 2), ddFalse);
    EXPECT_EQ(extracted, Matrix::closedFrom(2, {{0, 1, lt(-3)}, {1, 0, le(5)}}));
}

TEST_F(CddOperation, TwoDisjointZonesComeOutOneByOne) {
    start(3);
    Matrix low = Matrix::closedFrom(3, {{1, 0, le(1)}, {2, 0, le(1)}});
    Matrix high = Matrix::closedFrom(3, {{0, 1, le(-3)}, {0, 2, le(-3)}, {1, 0, le(4)}});
    CDDHandle lowDiagram(zoneDiagram(low));
    CDDHandle highDiagram(zoneDiagram(high));
    // Extraction expects a reduced diagram, hence the reduction here and again after each step.
    CDDHandle both(ddReduce(ddNegate(ddApply(ddNegate(lowDiagram), ddNegate(highDiagram), 0))));
    Matrix first(3);
    CDDHandle rest(ddReduce(ddExtractZone(both, first.data(), 3)));
    ASSERT_NE(rest.get(), ddFalse);
    Matrix second(3);
    EXPECT_EQ(ddReduce(ddExtractZone(rest, second.data(), 3)), ddFalse);
    // The order in which paths come out is not fixed by this test, so either assignment of the two
    // zones is accepted.
    EXPECT_TRUE((first == low && second == high) || (first == high && second == low));
}

TEST_F(CddOperation, AnUnreducedPathMarksTheMatrixEmpty) {
    start(3);
    CDDHandle chain = negativeCycleChain();
    Matrix extracted(3);
    // On a path without a solution the diagram comes back unchanged and the matrix carries the
    // empty mark in its first entry, so a caller can tell this from a real zone.
    EXPECT_EQ(ddExtractZone(chain, extracted.data(), 3), chain.get());
    EXPECT_EQ(extracted(0, 0), kEmptyMark);
}

TEST_F(CddOperation, ARegionGivesTheDiagramOfItsZone) {
    start(3);
    std::unique_ptr<region, void (*)(region*)> zone(region::create(3, true), region::destroy);
    Matrix bounds = Matrix::closedFrom(3, {{1, 0, le(4)}, {2, 1, lt(2)}});
    std::copy(bounds.entries.begin(), bounds.entries.end(), zone->bounds());
    CDDHandle diagram = zone->toCDD();
    EXPECT_EQ(diagram.get(), ddFromZone(bounds.data(), 3));
    // The handle is the only owner: the conversion may leave no count of its own behind, and
    // ddFromZone on the line above adds none.
    EXPECT_EQ(cddtest::view(diagram).count, 1u);
}

TEST_F(CddOperation, AZoneBeyondTheAddedClocksHasNoDiagram) {
    // Two clocks give only level 0, while a zone of dimension 3 also needs the levels of clock 2.
    start(2);
    EXPECT_EQ(ddFromZone(Matrix(3).data(), 3), ddNull);
}

}  // namespace
}  // namespace zones::test
