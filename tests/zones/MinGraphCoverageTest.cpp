// The coverage of an encoded zone and the inclusion summary, against the
// relation of the full matrices on random closed zones of dimensions 1 to
// 16: every pair must get the matrices' answer (equal zones answered as
// Subset), and no summary may rule out an inclusion that holds.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "EncodingFixture.h"
#include "RandomZones.h"
#include "zones/BoundOverflow.h"
#include "zones/InclusionSummary.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

using test::encode;
using test::Matrix;
using test::RandomZones;

// A copy of d with entry (i, j) tightened by `by` and closed, when that
// leaves it non-empty and within a word.
bool tightened(const Matrix& d, int i, int j, int by, Matrix* out) {
    const raw_t present = d(i, j);
    const raw_t tighter = boundIsFinite(present) ? present - by : nonStrictBound(kMaxConstant);
    if (tighter <= kMinFinite) return false;
    *out = d;
    try {
        return dbmConstrain(out->data(), d.dim, i, j, tighter) && !(*out == d);
    } catch (const BoundOverflow&) {
        return false;
    }
}

// Zones around a random d: d itself, zones inside it (one entry tightened,
// so that pairs of them are often unrelated), d delayed, and an unrelated
// zone.
std::vector<Matrix> family(RandomZones& random, int dim) {
    const Matrix d = random.anyZone(dim);
    std::vector<Matrix> zones = {d, random.anyZone(dim)};
    if (dim < 2) return zones;
    Matrix delayed = d;
    dbmUp(delayed.data(), dim);
    zones.push_back(delayed);
    for (int attempt = 0; attempt < 12 && zones.size() < 7; ++attempt) {
        Matrix t(dim);
        if (tightened(d, random.uniform(0, dim - 1), random.uniform(0, dim - 1), random.uniform(1, 4), &t))
            zones.push_back(t);
    }
    return zones;
}

struct Layout {
    bool minimal;
    bool tryCells16;
};
const Layout kLayouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};

TEST(MinGraphCoverage, AgreesWithTheMatrixRelationAndTheSummaryNeverRulesOutAnInclusion) {
    RandomZones random(42);
    for (int dim = 1; dim <= 16; ++dim) {
        // How often each relation of the matrices came up: every one must.
        std::array<int, 4> seen = {};
        for (int round = 0; round < 30; ++round) {
            const std::vector<Matrix> zones = family(random, dim);
            for (const Matrix& a : zones) {
                for (const Matrix& b : zones) {
                    const relation_t exact = dbmRelation(a.data(), b.data(), dim);
                    ++seen[exact];
                    const relation_t expected = exact == Equal ? Subset : exact;
                    for (const Layout& layout : kLayouts) {
                        SCOPED_TRACE(::testing::Message() << "dim " << dim << " round " << round << " minimal "
                                                          << layout.minimal << " try16 " << layout.tryCells16);
                        const auto e = encode(b, layout.minimal, layout.tryCells16);
                        Matrix scratch(dim);
                        EXPECT_EQ(dbmCoverageToMinGraph(a.data(), dim, e->encoded(), scratch.data()), expected)
                            << std::hex << e->header();
                    }
                    const uint64_t summaryA = dbmInclusionSummary(a.data(), dim);
                    const uint64_t summaryB = dbmInclusionSummary(b.data(), dim);
                    if (exact == Subset || exact == Equal) {
                        EXPECT_TRUE(summaryAllowsInclusion(summaryA, summaryB));
                    }
                    if (exact == Superset || exact == Equal) {
                        EXPECT_TRUE(summaryAllowsInclusion(summaryB, summaryA));
                    }
                }
            }
        }
        if (dim == 1) continue;  // one zone only
        for (relation_t relation : {Different, Superset, Subset, Equal})
            EXPECT_GT(seen[relation], 0) << "dim " << dim << " relation " << relation;
    }
}

// The summary a set keeps, by dimension: the bit summary up to 16, row sums
// above, coarse or fine. None may rule out an inclusion in either
// direction; the row sums must rule out some pairs, or groups of wide zones
// would compare in full.
TEST(MinGraphCoverage, TheSummaryOfEveryDimensionNeverRulesOutAnInclusion) {
    RandomZones random(7);
    for (bool fine : {false, true}) {
        for (int dim : {2, 9, 16, 17, 24, 40}) {
            const int words = summaryWords(dim, fine);
            std::array<int, 4> seen = {};
            int ruledOut = 0;
            for (int round = 0; round < 20; ++round) {
                const std::vector<Matrix> zones = family(random, dim);
                for (const Matrix& a : zones) {
                    for (const Matrix& b : zones) {
                        const relation_t exact = dbmRelation(a.data(), b.data(), dim);
                        ++seen[exact];
                        uint32_t summaryA[kFineRowSumWords];
                        uint32_t summaryB[kFineRowSumWords];
                        dbmSummary(a.data(), dim, words, summaryA);
                        dbmSummary(b.data(), dim, words, summaryB);
                        const PossibleInclusions possible = summariesAllow(summaryA, summaryB, words);
                        SCOPED_TRACE(::testing::Message() << "dim " << dim << " words " << words << " round " << round
                                                          << " relation " << exact);
                        if (exact == Subset || exact == Equal) {
                            EXPECT_TRUE(possible.aInB);
                        }
                        if (exact == Superset || exact == Equal) {
                            EXPECT_TRUE(possible.bInA);
                        }
                        ruledOut += !possible.any();
                    }
                }
            }
            for (relation_t relation : {Different, Superset, Subset, Equal})
                EXPECT_GT(seen[relation], 0) << "dim " << dim << " relation " << relation;
            EXPECT_GT(ruledOut, 0) << "dim " << dim << " words " << words;
        }
    }
}

TEST(MinGraphCoverage, OtherDimensionsAndTheTrivialZonesAreSettledByTheHeader) {
    const Matrix one(1);
    const Matrix free2(2);
    const Matrix bounded2 = Matrix::closedFrom(2, {{1, 0, nonStrictBound(3)}});
    const auto encodedOne = encode(one, true, true);
    const auto encodedFree = encode(free2, true, true);
    const auto encodedBounded = encode(bounded2, true, true);
    Matrix scratch(2);
    EXPECT_EQ(dbmCoverageToMinGraph(one.data(), 1, encodedOne->encoded(), scratch.data()), Subset);
    EXPECT_EQ(dbmCoverageToMinGraph(free2.data(), 2, encodedOne->encoded(), scratch.data()), Different);
    EXPECT_EQ(dbmCoverageToMinGraph(one.data(), 1, encodedFree->encoded(), scratch.data()), Different);
    // Every zone lies in the unconstrained one, which lies in none smaller.
    EXPECT_EQ(dbmCoverageToMinGraph(bounded2.data(), 2, encodedFree->encoded(), scratch.data()), Subset);
    EXPECT_EQ(dbmCoverageToMinGraph(free2.data(), 2, encodedBounded->encoded(), scratch.data()), Superset);
}

// The summary tells zones apart by the order of their clocks, the case of
// many zones of one discrete part that it is there for: zones of different
// orders rule each other out both ways, a zone of ties allows the orders it
// holds.
TEST(MinGraphCoverage, SummariesOfDifferentClockOrdersRuleEachOtherOut) {
    const int dim = 4;
    // x1 <= x2 <= x3 <= 5, x3 <= x2 <= x1 <= 5, and x1 = x2 = x3 <= 5.
    const Matrix ascending = Matrix::closedFrom(
        dim, {{1, 2, kLeZero}, {2, 3, kLeZero}, {3, 0, nonStrictBound(5)}});
    const Matrix descending = Matrix::closedFrom(
        dim, {{3, 2, kLeZero}, {2, 1, kLeZero}, {1, 0, nonStrictBound(5)}});
    const Matrix tied = Matrix::closedFrom(dim, {{1, 2, kLeZero}, {2, 3, kLeZero}, {3, 1, kLeZero},
                                                 {1, 0, nonStrictBound(5)}});
    const uint64_t up = dbmInclusionSummary(ascending.data(), dim);
    const uint64_t down = dbmInclusionSummary(descending.data(), dim);
    const uint64_t same = dbmInclusionSummary(tied.data(), dim);
    EXPECT_FALSE(summaryAllowsInclusion(up, down));
    EXPECT_FALSE(summaryAllowsInclusion(down, up));
    EXPECT_TRUE(summaryAllowsInclusion(same, up));
    EXPECT_TRUE(summaryAllowsInclusion(same, down));
    EXPECT_FALSE(summaryAllowsInclusion(up, same));
}

}  // namespace
}  // namespace zones
