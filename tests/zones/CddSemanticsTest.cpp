// The diagram operations against the sets they stand for, evaluated on a
// grid of valuations fine enough to meet every non-empty set of zone
// constraints (step 1/(n+1) for n clocks). Every case runs twice: as is, and
// with a collection before every node allocation.

#include <random>

#include "tests/zones/CddFixture.h"
#include "tests/zones/RandomZones.h"
#include "zones/Federation.h"

namespace zones::test {
namespace {

class CddSemantics : public CddTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CddTest::SetUp();
        // A collection before each allocation frees whatever has no count at that moment, so an
        // operation that forgets to hold an intermediate node gives wrong answers here instead of
        // only under memory pressure.
        cddtest::setCollectOnAllocate(GetParam());
    }
    void startWithClocks(int dim) { start(dim, 10000, 997); }
};

// Bounds with constants in -limit..limit; clocks 1 to 3.
struct Grid {
    int dim;
    int limit;
    // A bound derived by closing a zone sums at most dim - 1 given bounds, so its constant stays
    // within (dim - 1) * limit. The extra 2 takes the grid past it: {3, 3} gives 2 * 3 + 2 = 8.
    int64_t extent() const { return int64_t{dim - 1} * limit + 2; }
    // Valuations are integers counted in steps of 1/dim. With two clocks, 0 < x1 < x2 < 1 needs
    // two different fractions, and a scale of 3 offers 1/3 and 2/3.
    int64_t scale() const { return dim; }
};

// The limit shrinks as the dimension grows, because the number of grid points rises with the power
// dim - 1.
const Grid kGrids[] = {{2, 4}, {3, 3}, {4, 2}};

Matrix randomZone(std::mt19937& random, int dim, int limit) {
    std::uniform_int_distribution<int> clock(0, dim - 1);
    std::uniform_int_distribution<int> constant(-limit, limit);
    std::uniform_int_distribution<int> count(1, dim * dim);
    Matrix zone(dim);
    for (int k = count(random); k > 0; --k) {
        int i = clock(random);
        int j = clock(random);
        if (i == j) continue;
        raw_t bound = random() % 2 == 0 ? strictBound(constant(random)) : nonStrictBound(constant(random));
        // The constraint is tried on a copy and kept only if the zone stays non-empty, so the
        // result has a solution whatever was drawn. Rejected draws and those with i == j make the
        // zone looser than count suggests.
        Matrix tighter = zone;
        if (dbmConstrain(tighter.data(), dim, i, j, bound)) zone = tighter;
    }
    return zone;
}

// A union of one to three random zones, and the zones.
struct RandomUnion {
    CDDHandle diagram;
    std::vector<Matrix> zones;
};

RandomUnion randomUnion(std::mt19937& random, const Grid& grid) {
    RandomUnion result{CDDHandle(ddFalse), {}};
    for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
        result.zones.push_back(randomZone(random, grid.dim, grid.limit));
        CDDHandle zone(zoneDiagram(result.zones.back()));
        // A or B is built as not (not A and not B). Starting from ddFalse, the first round gives
        // the zone itself.
        result.diagram = CDDHandle(ddNegate(ddApply(ddNegate(result.diagram), ddNegate(zone), 0)));
    }
    return result;
}

// Calls body(grid, a, b) for six pairs of random unions per grid, each
// grid in a package of its own.
template <typename Body>
void forEachRandomPair(unsigned seed, Body body) {
    std::mt19937 random(seed);
    for (const Grid& grid : kGrids) {
        // ddInit is called directly because this is a free function without the fixture's start.
        // Its sizes are the numbers startWithClocks uses.
        ASSERT_EQ(ddInit(64, 997, 10000), 0);
        ddAddClocks(grid.dim);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("dimension " + std::to_string(grid.dim) + ", round " + std::to_string(round));
            RandomUnion a = randomUnion(random, grid);
            RandomUnion b = randomUnion(random, grid);
            // Both unions and whatever the body made are released at the end of the round, before
            // ddDone ends the package they belong to.
            body(grid, a, b);
        }
        ddDone();
    }
}

bool unionHolds(const RandomUnion& set, const std::vector<int64_t>& valuation, int64_t scale) {
    // The expected answer comes from the matrices alone, so it does not depend on the diagram code
    // under test. An empty list holds nothing.
    for (const Matrix& zone : set.zones)
        if (zoneHolds(zone, valuation, scale)) return true;
    return false;
}

TEST_P(CddSemantics, ZoneDiagramsHoldExactlyTheirZones) {
    std::mt19937 random(11);
    for (const Grid& grid : kGrids) {
        startWithClocks(grid.dim);
        for (int round = 0; round < 8; ++round) {
            Matrix zone = randomZone(random, grid.dim, grid.limit);
            CDDHandle diagram(zoneDiagram(zone));
            int wrong = 0;
            forEachGridPoint(grid.dim, grid.extent(), grid.scale(), [&](const std::vector<int64_t>& valuation) {
                // Wrong points are counted and checked once after the walk, so a broken diagram
                // gives one failure instead of one for each point.
                wrong += holds(diagram, valuation, grid.scale()) != zoneHolds(zone, valuation, grid.scale());
            });
            EXPECT_EQ(wrong, 0) << "dimension " << grid.dim << ", round " << round;
            // Only minimal constraints: nothing to reduce.
            EXPECT_EQ(ddReduce(diagram), diagram.get());
        }
        ddDone();
    }
}

TEST_P(CddSemantics, OperationsAndReductionMatchTheSetOperations) {
    forEachRandomPair(23, [](const Grid& grid, const RandomUnion& a, const RandomUnion& b) {
        CDDHandle both(ddApply(a.diagram, b.diagram, 0));
        CDDHandle either(ddApply(a.diagram, b.diagram, 1));
        CDDHandle aNotB(ddApply(a.diagram, ddNegate(b.diagram), 0));
        CDDHandle reducedBoth(ddReduce(both));
        CDDHandle reducedNotB(ddReduce(aNotB));
        bool bothEmpty = true;
        bool aNotBEmpty = true;
        // Wrong answers per diagram: a, a and b, a xor b, a and not b,
        // and the two reductions.
        std::vector<int> wrong(6, 0);
        forEachGridPoint(grid.dim, grid.extent(), grid.scale(), [&](const std::vector<int64_t>& valuation) {
            int64_t scale = grid.scale();
            bool inA = unionHolds(a, valuation, scale);
            bool inB = unionHolds(b, valuation, scale);
            wrong[0] += holds(a.diagram, valuation, scale) != inA;
            wrong[1] += holds(both, valuation, scale) != (inA && inB);
            wrong[2] += holds(either, valuation, scale) != (inA != inB);
            wrong[3] += holds(aNotB, valuation, scale) != (inA && !inB);
            wrong[4] += holds(reducedBoth, valuation, scale) != (inA && inB);
            wrong[5] += holds(reducedNotB, valuation, scale) != (inA && !inB);
            // A set counts as empty if no grid point lies in it. That is sound only because the
            // grid meets every non-empty set these bounds can describe.
            bothEmpty = bothEmpty && !(inA && inB);
            aNotBEmpty = aNotBEmpty && !(inA && !inB);
        });
        EXPECT_EQ(wrong, std::vector<int>(6, 0));
        // Unreduced, an empty set may still have nodes. After reduction it must be ddFalse itself,
        // and ddFalse must mean empty.
        EXPECT_EQ(reducedBoth.get() == ddFalse, bothEmpty);
        EXPECT_EQ(reducedNotB.get() == ddFalse, aNotBEmpty);
        EXPECT_EQ(ddReduce(reducedNotB), reducedNotB.get());
    });
}

// Extraction then reduction until nothing is left: disjoint closed zones
// whose union is the set.
TEST_P(CddSemantics, ExtractionCutsADiagramIntoDisjointZones) {
    forEachRandomPair(37, [](const Grid& grid, const RandomUnion& a, const RandomUnion& b) {
        CDDHandle rest(ddReduce(ddApply(a.diagram, ddNegate(b.diagram), 0)));
        std::vector<Matrix> pieces;
        // The limit on pieces turns an extraction that makes no progress into a failure of the
        // check after the loop instead of an endless test.
        while (rest.get() != ddFalse && pieces.size() < 100) {
            Matrix piece(grid.dim);
            // Cutting out a zone can leave paths without a solution, so the rest is reduced before
            // the next extraction and before it is compared with ddFalse.
            rest = CDDHandle(ddReduce(ddExtractZone(rest, piece.data(), grid.dim)));
            Matrix closed = piece;
            ASSERT_TRUE(dbmClose(closed.data(), grid.dim));
            // The extracted matrix must already be closed: closing a copy may not change an entry.
            EXPECT_EQ(closed, piece);
            pieces.push_back(piece);
        }
        ASSERT_EQ(rest.get(), ddFalse);
        std::vector<int> wrong(2, 0);  // points in no piece or the wrong count of pieces
        forEachGridPoint(grid.dim, grid.extent(), grid.scale(), [&](const std::vector<int64_t>& valuation) {
            int64_t scale = grid.scale();
            int holding = 0;
            for (const Matrix& piece : pieces) holding += zoneHolds(piece, valuation, scale);
            bool inSet = unionHolds(a, valuation, scale) && !unionHolds(b, valuation, scale);
            wrong[0] += inSet && holding == 0;
            // A point of the set may lie in one piece at most, a point outside it in none. A point
            // held by two pieces therefore counts as wrong even if it belongs to the set.
            wrong[1] += holding > (inSet ? 1 : 0);
        });
        EXPECT_EQ(wrong, std::vector<int>(2, 0));
    });
}

// A zone minus up to five zones, 4 to 8 clocks, against the federation
// difference of the zone library.
TEST_P(CddSemantics, DifferencesAgreeWithTheFederationDifference) {
    RandomZones random(41, 12);
    for (int dim = 5; dim <= 9; ++dim) {
        startWithClocks(dim);
        // The pool is made for one dimension, so each dimension gets its own.
        fedpool_t pool = fedPoolMake(dim);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE("dimension " + std::to_string(dim) + ", round " + std::to_string(round));
            Matrix zone = random.zone(dim, Constants::Small, 2 * dim);
            std::vector<Matrix> cuts;
            fednode_t* list = nullptr;
            CDDHandle rest(zoneDiagram(zone));
            for (int k = random.uniform(1, 5); k > 0; --k) {
                // Cuts overlapping the zone, so that something happens.
                Matrix cut = zone;
                Matrix shape = random.zone(dim, Constants::Small, dim);
                // If the shape misses the zone, the intersection is empty and the matrix no longer
                // describes a usable zone, so the shape itself becomes the cut. Such a cut takes
                // nothing away from the zone.
                if (!dbmIntersect(cut.data(), shape.data(), dim)) cut = shape;
                cuts.push_back(cut);
                int ok = 1;
                fednode_t* node = fedNewNode(cut.data(), dim, &ok, &pool);
                node->next = list;
                list = node;
                CDDHandle cutDiagram(zoneDiagram(cut));
                // The cuts are subtracted one at a time, while the list collects the same cuts for
                // a single federation difference below.
                rest = CDDHandle(ddApply(rest, ddNegate(cutDiagram), 0));
            }
            int ok = 1;
            fednode_t* difference = dbmMinusFed(zone.data(), list, dim, &ok, &pool);
            ASSERT_EQ(ok, 1);
            rest = CDDHandle(ddReduce(rest));
            EXPECT_EQ(rest.get() == ddFalse, difference == nullptr);
            // Every extracted zone lies in the zone and meets no cut.
            fednode_t* extracted = nullptr;
            for (int pieces = 0; rest.get() != ddFalse && pieces < 200; ++pieces) {
                Matrix piece(dim);
                rest = CDDHandle(ddReduce(ddExtractZone(rest, piece.data(), dim)));
                relation_t inZone = dbmRelation(piece.data(), zone.data(), dim);
                // Together with the disjointness check below, this shows that no piece reaches
                // outside the difference; the cover check further down shows the converse. Grid
                // points for up to 8 clocks would be too many to visit.
                EXPECT_TRUE(inZone == Subset || inZone == Equal);
                for (const Matrix& cut : cuts) {
                    Matrix meet = piece;
                    EXPECT_FALSE(dbmIntersect(meet.data(), cut.data(), dim));
                }
                fednode_t* node = fedNewNode(piece.data(), dim, &ok, &pool);
                node->next = extracted;
                extracted = node;
            }
            EXPECT_EQ(rest.get(), ddFalse);
            // Every piece of the federation is covered by the extracted zones.
            for (const fednode_t* piece = difference; piece != nullptr; piece = piece->next) {
                // The subtraction leaves its operands with the caller: extracted is used again for
                // the next piece, and all three lists are released once at the end of the round.
                fednode_t* uncovered = dbmMinusFed(fedMatrix(piece), extracted, dim, &ok, &pool);
                EXPECT_EQ(uncovered, nullptr);
                fedPoolRelease(&pool, uncovered);
            }
            fedPoolRelease(&pool, difference);
            fedPoolRelease(&pool, extracted);
            fedPoolRelease(&pool, list);
        }
        // The lists have gone back to the pool by now, and the handles of the last round are
        // released, so both the pool and the package can be closed.
        fedPoolClear(&pool);
        ddDone();
    }
}

INSTANTIATE_TEST_SUITE_P(Collections, CddSemantics, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name becomes part of the test's name, where the test library
                             // accepts only letters, digits and underscores.
                             return info.param ? "CollectingBeforeEveryAllocation" : "Lazy";
                         });

}  // namespace
}  // namespace zones::test
