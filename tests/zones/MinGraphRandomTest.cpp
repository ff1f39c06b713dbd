// Randomized properties of the zone encoding over every layout: round
// trip, sizes, equality, relation and convex hull against the matrix
// operations on the decoded zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EncodingFixture.h"
#include "RandomZones.h"
#include "zones/BoundOverflow.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

using test::decode;
using test::encode;
using test::encodeWithGraph;
using test::Matrix;
using test::sameZone;
using test::RandomZones;

const int kDimensions[] = {1, 2, 3, 4, 16, 17, 64, 255};

// Fewer zones as the dimension grows, because the matrix operations cost far more there: 40 up to
// dimension 4, 12 for 16 and 17, 4 for 64 and 2 for 255.
int zonesFor(int dim) { return dim <= 4 ? 40 : dim <= 17 ? 12 : dim <= 64 ? 4 : 2; }

// The flag combinations of the writer.
struct Flags {
    // False asks for the plain copy; true lets the writer choose whichever layout is smaller, so
    // small zones may still be copied.
    bool minimal;
    bool tryCells16;
};
const Flags kFlags[] = {{false, false}, {false, true}, {true, false}, {true, true}};

TEST(MinGraphRandom, EncodingDecodesToTheZoneAndTakesOneRequestOfItsSize) {
    RandomZones random(11);
    for (int dim : kDimensions) {
        for (int z = 0; z < zonesFor(dim); ++z) {
            const Matrix d = random.anyZone(dim);
            // The offset reserves words in front of the encoding. The allocation has to grow by
            // exactly that many, while mingraphSize counts the encoding alone.
            for (uint32_t offset : {0u, 3u}) {
                for (const Flags& flags : kFlags) {
                    SCOPED_TRACE(::testing::Message() << "dim " << dim << " zone " << z << " minimal "
                                                      << flags.minimal << " try16 " << flags.tryCells16
                                                      << " offset " << offset);
                    // Both writers go through the same checks: one computes the minimal graph
                    // itself, the other is given it.
                    for (const auto& e : {encode(d, flags.minimal, flags.tryCells16, offset),
                                          encodeWithGraph(d, flags.tryCells16, offset)}) {
                        ASSERT_EQ(e->allocator.requests().size(), 1u);
                        EXPECT_EQ(e->allocator.requests()[0], mingraphSize(e->encoded()) + offset);
                        EXPECT_TRUE(sameZone(decode(e->encoded(), dim), d)) << std::hex << e->header();
                        EXPECT_EQ(dbmReadMinGraph(Matrix(dim).data(), e->encoded()), dim);
                    }
                }
            }
        }
    }
}

// A copy of d with entry (i, j) tightened and closed, if that leaves it
// non-empty and within a word.
bool tightened(const Matrix& d, int i, int j, Matrix* out) {
    const raw_t present = d(i, j);
    // One less in raw form is the next tighter bound: 11 (<= 5) becomes 10 (< 5), and 10 becomes 9
    // (<= 4). Infinity has no such neighbour, so the largest constant stands in for it.
    const raw_t tighter = boundIsFinite(present) ? present - 1 : nonStrictBound(kMaxConstant);
    if (tighter <= kMinFinite) return false;
    *out = d;
    // False covers both an emptied zone and an overflow. *out has been overwritten by then, so
    // callers may use it only after true.
    try {
        return dbmConstrain(out->data(), d.dim, i, j, tighter);
    } catch (const BoundOverflow&) {
        return false;
    }
}

TEST(MinGraphRandom, ZoneEqualsItsOwnEncodingAndNoTightenedZoneDoes) {
    RandomZones random(12);
    for (int dim : kDimensions) {
        for (int z = 0; z < zonesFor(dim); ++z) {
            const Matrix d = random.anyZone(dim);
            for (const Flags& flags : kFlags) {
                SCOPED_TRACE(::testing::Message() << "dim " << dim << " zone " << z << " minimal "
                                                  << flags.minimal << " try16 " << flags.tryCells16);
                const auto e = encode(d, flags.minimal, flags.tryCells16);
                EXPECT_TRUE(dbmEqualsMinGraph(d.data(), dim, e->encoded())) << std::hex << e->header();
                uint32_t bits[kMaxBitMatrixWords];
                int count = dbmMinimalGraph(d.data(), dim, bits);
                // The count goes in by pointer because the call may drop trivial lower bounds from
                // the graph and has to report the new number.
                EXPECT_TRUE(dbmEqualsMinGraphBits(d.data(), dim, bits, &count, e->encoded()));
                // Depends on the bits and count left by the call above: a further drop has to find
                // nothing more to remove.
                EXPECT_EQ(count, mingraphDropTrivialLower(d.data(), dim, bits, count));

                // Every entry for small zones, a sample for large ones.
                const int step = dim <= 17 ? 1 : dim * dim / 40 + 1;
                // Position 0 is the diagonal entry (0, 0), so the walk starts at 1, and for
                // dimension 1 it does not run at all.
                for (int position = 1; position < dim * dim; position += step) {
                    const int i = position / dim;
                    const int j = position % dim;
                    Matrix t(dim);
                    if (i == j || !tightened(d, i, j, &t)) continue;
                    EXPECT_FALSE(dbmEqualsMinGraph(t.data(), dim, e->encoded())) << i << "," << j;
                    // The bits still describe d, so the graph of t has to be computed before the
                    // bitwise comparison.
                    count = dbmMinimalGraph(t.data(), dim, bits);
                    EXPECT_FALSE(dbmEqualsMinGraphBits(t.data(), dim, bits, &count, e->encoded()))
                        << i << "," << j;
                }
            }
        }
    }
}

// Zones around d: itself, tighter, looser, unconstrained and unrelated.
std::vector<Matrix> neighbours(RandomZones& random, const Matrix& d) {
    const int dim = d.dim;
    std::vector<Matrix> zones = {d, Matrix(dim), random.anyZone(dim)};
    // With the reference clock alone there is nothing to free or tighten, and uniform(1, dim - 1)
    // would get an empty range.
    if (dim < 2) return zones;
    Matrix looser = d;
    if (random.chance(50)) {
        dbmUp(looser.data(), dim);
    } else {
        dbmFreeClock(looser.data(), dim, random.uniform(1, dim - 1));
    }
    zones.push_back(looser);
    Matrix t(dim);
    // A tightening can fail, so a few pairs are tried; if none works the list simply has no
    // tighter zone. The two indices may coincide here, and the comparison with d keeps an
    // unchanged copy out.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (tightened(d, random.uniform(0, dim - 1), random.uniform(0, dim - 1), &t) &&
            !(t == d)) {
            zones.push_back(t);
            break;
        }
    }
    return zones;
}

TEST(MinGraphRandom, RelationAndHullAgreeWithTheDecodedZone) {
    RandomZones random(13);
    for (int dim : kDimensions) {
        // The largest zones with 16-bit cells tried only, to keep the time.
        const std::vector<Flags> flagSet = dim > 64 ? std::vector<Flags>{kFlags[1], kFlags[3]}
                                                    : std::vector<Flags>(std::begin(kFlags), std::end(kFlags));
        for (int z = 0; z < zonesFor(dim); ++z) {
            const std::vector<Matrix> zones = neighbours(random, random.anyZone(dim));
            for (const Matrix& a : zones) {
                for (const Matrix& b : zones) {
                    for (const Flags& flags : flagSet) {
                        SCOPED_TRACE(::testing::Message() << "dim " << dim << " zone " << z << " minimal "
                                                          << flags.minimal << " try16 "
                                                          << flags.tryCells16);
                        const auto e = encode(b, flags.minimal, flags.tryCells16);
                        const Matrix decoded = decode(e->encoded(), dim);
                        // The expected answer comes from the full matrices, so the encoded
                        // operation is checked against a separate path through the decoder.
                        const relation_t exact = dbmRelation(a.data(), decoded.data(), dim);
                        Matrix scratch(dim);
                        EXPECT_EQ(dbmRelationToMinGraph(a.data(), dim, e->encoded(), scratch.data()), exact)
                            << std::hex << e->header();
                        // Without scratch the answer is inclusion or nothing: Equal folds into
                        // Subset, and Superset into Different.
                        const relation_t inclusion = exact == Subset || exact == Equal ? Subset : Different;
                        EXPECT_EQ(dbmRelationToMinGraph(a.data(), dim, e->encoded(), nullptr), inclusion)
                            << std::hex << e->header();

                        Matrix hull = a;
                        // The hull is built in place, so it starts from a fresh copy of a. Scratch
                        // still holds what the relation call left in it, and the result must not
                        // depend on that.
                        dbmConvexHullMinGraph(hull.data(), dim, e->encoded(), scratch.data());
                        Matrix expected = a;
                        dbmConvexHull(expected.data(), decoded.data(), dim);
                        EXPECT_TRUE(sameZone(hull, expected)) << std::hex << e->header();
                    }
                }
            }
        }
    }
}

// A zone of dim clocks of which only a few take part, as in models with
// many clocks: a random zone over a handful of them, placed on random
// clocks, and lower bounds on a few others, closed (and sometimes delayed).
// The clocks left out have infinite rows and columns that follow column 0.
Matrix fewClocksTakingPart(RandomZones& random, int dim) {
    // Needs dim >= 3 for a valid range; dimension 24 gives 1 to 8 clocks. The small zone has one
    // dimension more, for the reference clock.
    const int taking = random.uniform(1, dim / 3);
    const Matrix small = random.anyZone(taking + 1);
    std::vector<int> clockOf(dim);
    for (int c = 0; c < dim; ++c) clockOf[c] = c;
    // The shuffle starts at 1 because index 0 is the reference clock: moving it would turn bounds
    // on single clocks into differences.
    std::shuffle(clockOf.begin() + 1, clockOf.end(), random.engine());
    Matrix d(dim);
    for (int i = 0; i <= taking; ++i)
        for (int j = 0; j <= taking; ++j) d(clockOf[i], clockOf[j]) = small(i, j);
    // Clocks after the first `taking` of the shuffled order are untouched by the small zone. About
    // a third get a lower bound x >= 0 or x > n with n from 0 to 9; the others keep the initial
    // entries.
    for (int c = taking + 1; c < dim; ++c)
        if (random.chance(30)) d(0, clockOf[c]) = random.chance(50) ? strictBound(-random.uniform(0, 9)) : kLeZero;
    // The entries were written one by one, so the matrix is not closed yet. An empty or
    // overflowing result is replaced by the initial zone, which keeps the returned matrix closed
    // and non-empty.
    try {
        if (!dbmClose(d.data(), dim)) return Matrix(dim);
    } catch (const BoundOverflow&) {
        return Matrix(dim);
    }
    if (random.chance(30)) dbmUp(d.data(), dim);
    return d;
}

// The decoder closes such zones on the clocks that take part only: every
// round trip, relation and coverage must still be the full matrix's.
TEST(MinGraphRandom, ZonesOfManyClocksOfWhichFewTakePartDecodeExactly) {
    RandomZones random(17);
    for (int dim : {24, 40, 61, 103, 200}) {
        for (int z = 0; z < 6; ++z) {
            const std::vector<Matrix> zones = neighbours(random, fewClocksTakingPart(random, dim));
            for (const Matrix& b : zones) {
                for (bool tryCells16 : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "dim " << dim << " zone " << z << " try16 " << tryCells16);
                    for (const auto& e : {encode(b, true, tryCells16), encodeWithGraph(b, tryCells16)}) {
                        // Once the decoded matrix is known to be b, the loop below can take b
                        // itself as the reference. A mismatch ends the test, as later comparisons
                        // would mean nothing.
                        ASSERT_TRUE(decode(e->encoded(), dim) == b) << std::hex << e->header();
                        for (const Matrix& a : zones) {
                            const relation_t exact = dbmRelation(a.data(), b.data(), dim);
                            Matrix scratch(dim);
                            EXPECT_EQ(dbmRelationToMinGraph(a.data(), dim, e->encoded(), scratch.data()), exact);
                            // Coverage does not tell equality from inclusion, so Equal is expected
                            // as Subset; unlike the relation without scratch, it still reports
                            // Superset.
                            EXPECT_EQ(dbmCoverageToMinGraph(a.data(), dim, e->encoded(), scratch.data()),
                                      exact == Equal ? Subset : exact);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace zones
