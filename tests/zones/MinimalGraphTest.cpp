// The minimal graph: its closure gives the zone back and no edge of it can
// go; trivial lower bounds and zero cycles; sums near the range limit.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "MatrixFixture.h"
#include "ZoneAssertions.h"
#include "RandomZones.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

using test::Matrix;
using test::sameZone;
using test::RandomZones;

using Edges = std::set<std::pair<int, int>>;

Edges graphOf(const Matrix& d, int* count = nullptr) {
    uint32_t bits[kMaxBitMatrixWords];
    const int n = dbmMinimalGraph(d.data(), d.dim, bits);
    if (count != nullptr) *count = n;
    Edges edges;
    for (int position = 0; position < d.dim * d.dim; ++position)
        if ((bits[position / 32] >> (position % 32)) & 1) edges.insert({position / d.dim, position % d.dim});
    return edges;
}

// The closure of the given edges of d alone: every other entry infinity,
// the diagonal (<= 0).
Matrix closureOf(const Matrix& d, const Edges& edges) {
    Matrix g(d.dim);
    for (raw_t& entry : g.entries) entry = kInfinity;
    for (int i = 0; i < d.dim; ++i) g(i, i) = kLeZero;
    for (const auto& [i, j] : edges) g(i, j) = d(i, j);
    dbmClose(g.data(), d.dim);
    return g;
}

TEST(MinimalGraph, ClosureGivesTheZoneBackAndEveryEdgeIsNeeded) {
    RandomZones random(21);
    for (int dim = 2; dim <= 8; ++dim) {
        for (int z = 0; z < 60; ++z) {
            const Matrix d = random.zone(dim, test::Constants::Small, random.uniform(0, 3 * dim));
            SCOPED_TRACE(::testing::Message() << "dim " << dim << " zone " << z);
            int count = 0;
            const Edges edges = graphOf(d, &count);
            EXPECT_EQ(count, static_cast<int>(edges.size()));
            EXPECT_TRUE(sameZone(closureOf(d, edges), d));
            for (const auto& edge : edges) {
                Edges without = edges;
                without.erase(edge);
                EXPECT_FALSE(closureOf(d, without) == d) << edge.first << "," << edge.second;
            }
        }
    }
}

TEST(MinimalGraph, KeepsTrivialLowerBoundsAndCyclesThroughTiedClocks) {
    const Matrix lowerOnly(2);
    EXPECT_EQ(graphOf(lowerOnly), (Edges{{0, 1}}));

    const Matrix tied = Matrix::closedFrom(3, {{1, 2, kLeZero}, {2, 1, kLeZero}});
    EXPECT_EQ(graphOf(tied), (Edges{{0, 1}, {1, 2}, {2, 1}}));

    // x1 = x2 = x3 = 4: one class with the reference clock.
    const Matrix fixed = Matrix::closedFrom(4, {{1, 0, nonStrictBound(4)}, {0, 1, nonStrictBound(-4)},
                                                {1, 2, kLeZero}, {2, 1, kLeZero},
                                                {2, 3, kLeZero}, {3, 2, kLeZero}});
    EXPECT_EQ(graphOf(fixed), (Edges{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));

    int count = -1;
    EXPECT_TRUE(graphOf(Matrix(1), &count).empty());
    EXPECT_EQ(count, 0);
}

// Bounds at both ends of the word, whose sums in the redundancy test pass
// the end of 32 bits: x2 and x3 <= 2K through x1 <= K, and x2, x3 >= 2K
// through x1 >= K.
TEST(MinimalGraph, ChainsAtTheEndsOfTheWordAddWithoutOverflow) {
    const raw_t top = nonStrictBound(kMaxConstant);
    const raw_t bottom = nonStrictBound(-kMaxConstant);
    const Matrix upper = Matrix::closedFrom(4, {{1, 0, top}, {2, 1, top}, {3, 1, top}});
    ASSERT_EQ(upper(2, 0), kMaxFinite);
    const Matrix lower = Matrix::closedFrom(4, {{0, 1, bottom}, {1, 2, bottom}, {1, 3, bottom}});
    ASSERT_EQ(lower(0, 3), kMinFinite + 1);

    for (const Matrix* d : {&upper, &lower}) {
        SCOPED_TRACE(d == &upper ? "upper" : "lower");
        EXPECT_TRUE(sameZone(closureOf(*d, graphOf(*d)), *d));
    }
}

// The largest bounds whose sums still fit a word: the redundancy test adds
// them in words, and x_i - x_j <= K for i, j >= 1 is implied by x_i <= K
// with x_j >= 0 through a tie, never by a wrapped sum.
TEST(MinimalGraph, LargestBoundsThatAddInWordsKeepOnlyTheClockBounds) {
    const raw_t top = nonStrictBound(kMaxConstant);
    const Matrix d = Matrix::closedFrom(4, {{1, 0, top}, {2, 0, top}, {3, 0, top}});
    ASSERT_EQ(d(1, 2), top);
    EXPECT_EQ(graphOf(d), (Edges{{0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}, {3, 0}}));

    const Matrix differences = Matrix::closedFrom(3, {{1, 0, top}, {1, 2, nonStrictBound(-kMaxConstant)}});
    EXPECT_TRUE(sameZone(closureOf(differences, graphOf(differences)), differences));
}

}  // namespace
}  // namespace zones
