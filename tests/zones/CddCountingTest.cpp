// Reference counts under a collection before every node allocation: the
// patterns in which an operation's argument or answer is counted by nobody
// for a while. After each case every manager's counters agree with its
// tables, and once the handles are gone a full collection leaves only
// saturated nodes.

#include "tests/zones/CddFixture.h"

namespace zones::test {
namespace {

constexpr raw_t le(int32_t c) { return nonStrictBound(c); }

class CddCounting : public CddTest {
protected:
    void SetUp() override {
        CddTest::SetUp();
        start(4);
        ddSetCollectHook(nullptr);
        cddtest::setCollectOnAllocate(true);
    }

    // Every handle released: nothing but saturated nodes may stay.
    static void expectOnlySaturatedNodesLeft() {
        expectConsistentCounters();
        cddtest::collectAll();
        EXPECT_EQ(censusTotals().unsaturated, 0);
        expectConsistentCounters();
    }
};

TEST_F(CddCounting, ReductionOfAnUncountedApplyResult) {
    {
        Matrix wide = Matrix::closedFrom(4, {{1, 0, le(8)}, {2, 0, le(8)}, {3, 0, le(8)}});
        Matrix cut = Matrix::closedFrom(4, {{1, 0, le(4)}, {0, 2, le(-2)}, {3, 1, le(1)}});
        CDDHandle h1(zoneDiagram(wide));
        CDDHandle h2(zoneDiagram(cut));
        // The deadlock predicate's pattern: nobody counts the apply result.
        CDDHandle first(ddReduce(ddApply(h1, ddNegate(h2), 0)));
        expectConsistentCounters();
        // Again: this time the apply result comes from the cache.
        CDDHandle second(ddReduce(ddApply(h1, ddNegate(h2), 0)));
        EXPECT_EQ(first.get(), second.get());
        EXPECT_NE(first.get(), ddFalse);
        forEachGridPoint(4, 11, 4, [&](const std::vector<int64_t>& valuation) {
            bool expected = zoneHolds(wide, valuation, 4) && !zoneHolds(cut, valuation, 4);
            if (holds(first, valuation, 4) != expected) ADD_FAILURE() << "wrong at a grid point";
        });
        expectConsistentCounters();
    }
    expectOnlySaturatedNodesLeft();
}

// The operands died just before the call (as an uncounted answer of an
// earlier operation may have), so the call is all that holds them; every
// interval of the result merges into one, whose node is the operands'
// shared child.
TEST_F(CddCounting, AnApplyWhoseIntervalsAllMerge) {
    {
        CddInterval below3[] = {{ddFalse, le(3)}, {ddTrue, kInfinity}};
        CDDHandle shared(ddMakeDiffNode(1, below3, 2));
        CddInterval left[] = {{shared, le(5)}, {ddTrue, kInfinity}};
        CddInterval right[] = {{ddFalse, le(5)}, {ddNegate(shared), kInfinity}};
        CDDHandle a(ddMakeDiffNode(0, left, 2));
        CDDHandle b(ddNegate(ddMakeDiffNode(0, right, 2)));
        ddref_t sharedRef = shared;
        ddref_t aRef = a;
        ddref_t bRef = b;
        shared = CDDHandle();
        a = CDDHandle();
        b = CDDHandle();
        ASSERT_TRUE(cddtest::view(aRef).dead);
        CDDHandle merged(ddApply(aRef, bRef, 0));
        EXPECT_EQ(merged.get(), sharedRef);
        cddtest::NodeView seen = cddtest::view(merged);
        EXPECT_EQ(seen.count, 1u);
        EXPECT_FALSE(seen.dead);
        expectConsistentCounters();
        // The answer survives a collection and is found again.
        cddtest::collectAll();
        EXPECT_EQ(ddMakeDiffNode(1, below3, 2), sharedRef);
        EXPECT_EQ(cddtest::view(merged).children[0].upper, le(3));
    }
    expectOnlySaturatedNodesLeft();
}

// Each operation is handed the uncounted answer of the one before.
TEST_F(CddCounting, ChainedUncountedAnswers) {
    {
        Matrix zone = Matrix::closedFrom(4, {{1, 0, le(3)}, {2, 1, le(2)}});
        Matrix other = Matrix::closedFrom(4, {{0, 3, le(-1)}});
        Matrix third = Matrix::closedFrom(4, {{2, 0, le(2)}});
        CDDHandle h1(zoneDiagram(zone));
        CDDHandle h2(zoneDiagram(other));
        CDDHandle h3(zoneDiagram(third));
        CDDHandle chained(ddApply(ddReduce(ddApply(h1, ddNegate(h2), 0)), h3, 1));
        expectConsistentCounters();
        forEachGridPoint(4, 8, 4, [&](const std::vector<int64_t>& valuation) {
            bool inFirst = zoneHolds(zone, valuation, 4) && !zoneHolds(other, valuation, 4);
            if (holds(chained, valuation, 4) != (inFirst != zoneHolds(third, valuation, 4))) ADD_FAILURE();
        });
    }
    expectOnlySaturatedNodesLeft();
}

TEST_F(CddCounting, TheAnswerOfFromZone) {
    {
        Matrix zone = Matrix::closedFrom(4, {{1, 0, le(6)}, {0, 2, le(-1)}, {3, 2, le(2)}});
        CDDHandle diagram(ddFromZone(zone.data(), 4));
        cddtest::NodeView root = cddtest::view(diagram);
        EXPECT_EQ(root.count, 1u);
        EXPECT_FALSE(root.dead);
        expectConsistentCounters();
        forEachGridPoint(4, 9, 4, [&](const std::vector<int64_t>& valuation) {
            if (holds(diagram, valuation, 4) != zoneHolds(zone, valuation, 4)) ADD_FAILURE();
        });
    }
    expectOnlySaturatedNodesLeft();
}

// The two zones share the path below their x1 bounds, so what is left after
// one is extracted shares nodes with the extracted zone's diagram.
TEST_F(CddCounting, ExtractionWhoseRestSharesNodesWithTheZone) {
    {
        Matrix low = Matrix::closedFrom(4, {{1, 0, le(2)}, {2, 0, le(3)}, {3, 0, le(1)}});
        Matrix high = Matrix::closedFrom(4, {{0, 1, le(-4)}, {1, 0, le(5)}, {2, 0, le(3)}, {3, 0, le(1)}});
        CDDHandle lowDiagram(zoneDiagram(low));
        CDDHandle highDiagram(zoneDiagram(high));
        CDDHandle rest(ddReduce(ddNegate(ddApply(ddNegate(lowDiagram), ddNegate(highDiagram), 0))));
        lowDiagram = CDDHandle();
        highDiagram = CDDHandle();
        std::vector<Matrix> pieces;
        while (rest.get() != ddFalse && pieces.size() < 3) {
            Matrix piece(4);
            rest = CDDHandle(ddExtractZone(rest, piece.data(), 4));
            expectConsistentCounters();
            rest = CDDHandle(ddReduce(rest));
            pieces.push_back(piece);
        }
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_TRUE((pieces[0] == low && pieces[1] == high) || (pieces[0] == high && pieces[1] == low));
    }
    expectOnlySaturatedNodesLeft();
}

}  // namespace
}  // namespace zones::test
