// The diagram operations against the sets they stand for, evaluated on a
// grid of valuations fine enough to meet every non-empty set of zone
// constraints (step 1/(n+1) for n clocks). Every case runs twice: as is, and
// with a collection before every node allocation.

#include <random>

#include "tests/zones/CddFixture.h"

namespace zones::test {
namespace {

class CddSemantics : public CddTest, public ::testing::WithParamInterface<bool> {
protected:
    void startWithClocks(int dim) {
        start(dim, 64, 997);
        cddtest::setCollectOnAllocate(GetParam());
    }
};

// Bounds with constants in -limit..limit; clocks 1 to 3.
struct Grid {
    int dim;
    int limit;
    int64_t extent() const { return int64_t{dim - 1} * limit + 2; }
    int64_t scale() const { return dim; }
};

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
        result.diagram = CDDHandle(ddNegate(ddApply(ddNegate(result.diagram), ddNegate(zone), 0)));
    }
    return result;
}

bool unionHolds(const RandomUnion& set, const std::vector<int64_t>& valuation, int64_t scale) {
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
                wrong += holds(diagram, valuation, grid.scale()) != zoneHolds(zone, valuation, grid.scale());
            });
            EXPECT_EQ(wrong, 0) << "dimension " << grid.dim << ", round " << round;
        }
        ddDone();
    }
}

TEST_P(CddSemantics, OperationsAndReductionMatchTheSetOperations) {
    std::mt19937 random(23);
    for (const Grid& grid : kGrids) {
        startWithClocks(grid.dim);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("dimension " + std::to_string(grid.dim) + ", round " + std::to_string(round));
            RandomUnion a = randomUnion(random, grid);
            RandomUnion b = randomUnion(random, grid);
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
                bothEmpty = bothEmpty && !(inA && inB);
                aNotBEmpty = aNotBEmpty && !(inA && !inB);
            });
            EXPECT_EQ(wrong, std::vector<int>(6, 0));
            EXPECT_EQ(reducedBoth.get() == ddFalse, bothEmpty);
            EXPECT_EQ(reducedNotB.get() == ddFalse, aNotBEmpty);
            EXPECT_EQ(ddReduce(reducedNotB), reducedNotB.get());
        }
        ddDone();
    }
}

INSTANTIATE_TEST_SUITE_P(Collections, CddSemantics, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "CollectingBeforeEveryAllocation" : "Lazy";
                         });

}  // namespace
}  // namespace zones::test
