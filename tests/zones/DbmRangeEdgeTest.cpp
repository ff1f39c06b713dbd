// Zones whose exact bounds reach past a word although every constant is in
// range: each operation that derives bounds answers as the exact reference
// does (empty where empty, the exact matrix where it fits) or throws
// BoundOverflow, and never hands back a loosened zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExactOutcome.h"
#include "MatrixFixture.h"
#include "ReferenceZone.h"
#include "zones/ClockBits.h"
#include "zones/Dbm.h"
#include "zones/Federation.h"

namespace zones::test {
namespace {

constexpr int32_t K = kMaxConstant;
constexpr raw_t le(int32_t c) { return nonStrictBound(c); }
constexpr raw_t lt(int32_t c) { return strictBound(c); }

// The exact zone of the initial zone under `constraints`, not closed.
RefZone referenceOf(int dim, const std::vector<constraint_t>& constraints) {
    RefZone zone(dim);
    for (const constraint_t& c : constraints) zone.add(c.i, c.j, RefBound::fromRaw(c.bound));
    return zone;
}

// The initial zone with the constraints written into it, not closed.
std::vector<raw_t> unclosedOf(int dim, const std::vector<constraint_t>& constraints) {
    Matrix d(dim);
    for (const constraint_t& c : constraints) d(c.i, c.j) = std::min(d(c.i, c.j), c.bound);
    return d.entries;
}

// The closed zone of `constraints`, which must fit a word.
std::vector<raw_t> closedOf(int dim, const std::vector<constraint_t>& constraints) {
    RefZone zone = referenceOf(dim, constraints);
    EXPECT_TRUE(zone.close() && zone.fitsWord()) << "fixture zone must fit";
    return zone.toRaw();
}

enum class Exact { Empty, Fits, BeyondWord };

struct EdgeCase {
    std::string name;
    int dim;
    std::vector<constraint_t> constraints;
    Exact whole;  // the exact zone of all constraints together
};

void PrintTo(const EdgeCase& edge, std::ostream* out) { *out << edge.name; }

const EdgeCase kEdgeCases[] = {
    // x4 >= 2K and x4 <= 2K - 1000.
    {"UpperChainMeetsLowerChain",
     6,
     {{1, 2, le(K)}, {2, 3, le(K)}, {3, 0, le(K - 1000)}, {4, 1, le(-K)}, {5, 4, le(-K)}, {0, 5, le(-K)}},
     Exact::Empty},
    // x4 >= 2K and x4 <= 2K - 1.
    {"LowerChainMeetsUpperChain",
     6,
     {{0, 1, le(-K)}, {1, 2, le(-K)}, {2, 3, le(-K)}, {3, 4, le(K)}, {5, 0, le(K - 1)}, {4, 5, le(K)}},
     Exact::Empty},
    // Non-empty, with x1 <= 3K - 1000: no word holds it.
    {"UpperChainOfThree", 5, {{1, 2, le(K)}, {2, 3, le(K)}, {3, 0, le(K - 1000)}, {4, 1, le(-K)}}, Exact::BeyondWord},
    // Non-empty, with x3 >= 3K.
    {"LowerChainOfThree", 5, {{0, 1, le(-K)}, {1, 2, le(-K)}, {2, 3, le(-K)}, {3, 4, le(K)}}, Exact::BeyondWord},
    // x2 <= 2K and x2 >= 2K: the largest bounds a word holds, on both sides.
    {"ChainsOfTwoFillTheWord", 4, {{1, 0, le(K)}, {2, 1, le(K)}, {0, 1, le(-K)}, {1, 3, le(-K)}}, Exact::Fits},
    {"UpperChainOfFour", 5, {{1, 0, le(K)}, {2, 1, le(K)}, {3, 2, le(K)}, {4, 3, le(K)}}, Exact::BeyondWord},
    // A strict link keeps the sum strict: x2 < 2K.
    {"StrictChainOfTwo", 3, {{1, 0, lt(K)}, {2, 1, le(K)}}, Exact::Fits},
    // x3 - x1 <= -2K but x1 - x3 <= 2K - 1; with x3 >= 1 the closure also
    // meets x1 >= 2K + 1, past the word.
    {"OppositeChainsPastTheWord",
     5,
     {{3, 2, le(-K)}, {2, 1, le(-K)}, {1, 4, le(K)}, {4, 3, le(K - 1)}, {0, 3, le(-1)}},
     Exact::Empty},
};

class DbmRangeEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(DbmRangeEdge, TheTableStatesTheExactZone) {
    const EdgeCase& edge = GetParam();
    RefZone exact = referenceOf(edge.dim, edge.constraints);
    const bool nonEmpty = exact.close();
    const Exact whole = !nonEmpty ? Exact::Empty : exact.fitsWord() ? Exact::Fits : Exact::BeyondWord;
    EXPECT_EQ(whole, edge.whole);
}

TEST_P(DbmRangeEdge, ClosuresOfAllConstraintsAreExact) {
    const EdgeCase& edge = GetParam();
    const int dim = edge.dim;
    const RefZone exact = referenceOf(dim, edge.constraints);
    const std::vector<raw_t> unclosed = unclosedOf(dim, edge.constraints);
    EXPECT_TRUE(isExact(outcomeOf(unclosed, [&](raw_t* d) { return dbmClose(d, dim); }), exact)) << "dbmClose";
    EXPECT_TRUE(isExact(outcomeOf(unclosed,
                                  [&](raw_t* d) {
                                      bool answer = true;
                                      for (int k = 0; k < dim && answer; ++k) answer = dbmCloseThrough(d, dim, k);
                                      return answer;
                                  }),
                        exact))
        << "dbmCloseThrough every clock";
    EXPECT_TRUE(isExact(outcomeOf(Matrix(dim).entries,
                                  [&](raw_t* d) {
                                      return dbmConstrainMany(d, dim, edge.constraints.data(),
                                                              static_cast<int>(edge.constraints.size()));
                                  }),
                        exact))
        << "dbmConstrainMany";
    EXPECT_TRUE(isExact(outcomeOf(Matrix(dim).entries,
                                  [&](raw_t* d) {
                                      uint32_t bits[kBitTableWords] = {};
                                      for (const constraint_t& c : edge.constraints)
                                          if (!dbmConstrainMarked(d, dim, c.i, c.j, c.bound, bits)) {
                                              d[0] = kEmptyMark;
                                              return false;
                                          }
                                      return dbmCloseMarked(d, dim, bits);
                                  }),
                        exact))
        << "dbmConstrainMarked, then dbmCloseMarked";
}

TEST_P(DbmRangeEdge, IntersectingTheTwoHalvesIsExact) {
    const EdgeCase& edge = GetParam();
    const int dim = edge.dim;
    std::vector<constraint_t> odd;
    std::vector<constraint_t> even;
    for (std::size_t n = 0; n < edge.constraints.size(); ++n) (n % 2 == 0 ? even : odd).push_back(edge.constraints[n]);
    const std::vector<raw_t> other = closedOf(dim, odd);
    EXPECT_TRUE(isExact(outcomeOf(closedOf(dim, even), [&](raw_t* d) { return dbmIntersect(d, other.data(), dim); }),
                        referenceOf(dim, edge.constraints)));
}

// One constraint after the other: each step answers for the constraints so
// far, and the first that cannot be answered in words throws.
TEST_P(DbmRangeEdge, ConstrainingOneAtATimeIsExactAtEveryStep) {
    const EdgeCase& edge = GetParam();
    const int dim = edge.dim;
    std::vector<raw_t> d = Matrix(dim).entries;
    for (std::size_t n = 0; n < edge.constraints.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "constraint " << n);
        const std::vector<constraint_t> prefix(edge.constraints.begin(), edge.constraints.begin() + n + 1);
        const constraint_t& c = edge.constraints[n];
        const Outcome outcome = outcomeOf(d, [&](raw_t* m) { return dbmConstrain(m, dim, c.i, c.j, c.bound); });
        ASSERT_TRUE(isExact(outcome, referenceOf(dim, prefix)));
        if (outcome.overflow || !outcome.answer) return;
        d = outcome.matrix;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DbmRangeEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// Every pair of extreme operands through one pivot, with and without a
// direct bound to compete: no sum wraps and none is clamped.
TEST(DbmRangeEdgeOperands, PivotSumsOfExtremeBoundsAreExact) {
    const raw_t values[] = {kMinFinite, kMinFinite + 1, le(-K), -1073741822, -3, -2, -1, 0, 1, 2,
                            le(K), 1073741824, kMaxFinite - 1, kMaxFinite, kInfinity};
    for (raw_t a : values) {
        for (raw_t b : values) {
            for (raw_t current : {kInfinity, raw_t{0}}) {
                SCOPED_TRACE(testing::Message() << a << " + " << b << " against " << current);
                Matrix d(3);  // row 2 reaches clock 0 through pivot 1
                d(0, 1) = kInfinity;
                d(2, 1) = a;
                d(1, 0) = b;
                d(2, 0) = current;
                EXPECT_TRUE(isExact(outcomeOf(d.entries, [](raw_t* m) { return dbmClose(m, 3); }),
                                    RefZone::fromRaw(d.data(), 3)));
            }
        }
    }
}

// The word-sized loops hand over to the 64-bit closure as soon as a sum
// would leave the word, even one that wins nothing: x1 - x2 <= K - 5 and
// x2 <= 2K sum to 3K - 5, which x1 <= K beats. The answer fits.
TEST(DbmRangeEdgeOperands, SumPastTheWordThatWinsNothingLeavesAnExactZone) {
    const std::vector<constraint_t> constraints = {{1, 0, le(K)}, {2, 3, le(K)}, {3, 0, le(K)}};
    const std::vector<raw_t> d = closedOf(4, constraints);
    RefZone exact = referenceOf(4, constraints);
    exact.add(1, 2, RefBound::lessEqual(K - 5));
    EXPECT_TRUE(isExact(outcomeOf(d, [](raw_t* m) { return dbmConstrain(m, 4, 1, 2, le(K - 5)); }), exact));
    ASSERT_TRUE(exact.close() && exact.fitsWord());
}

// Delay and reset without extrapolation: x2 <= K holds while time passes and
// x2 is reset after it. x1 - x2 grows by K a round, so the third round's
// invariant would give x1 <= 3K.
TEST(DbmRangeEdgeOperands, DelayAndResetGrowBoundsUntilTheyLeaveTheWord) {
    const std::vector<constraint_t> zero = {{1, 0, kLeZero}, {2, 0, kLeZero}};
    std::vector<raw_t> d = closedOf(3, zero);
    RefZone exact = referenceOf(3, zero);
    exact.close();
    for (int round = 1;; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        dbmUp(d.data(), 3);
        exact.up();
        exact.add(2, 0, RefBound::lessEqual(K));
        const Outcome outcome = outcomeOf(d, [](raw_t* m) { return dbmConstrain(m, 3, 2, 0, le(K)); });
        ASSERT_TRUE(isExact(outcome, exact));
        if (outcome.overflow) {
            EXPECT_EQ(round, 3);
            return;
        }
        d = outcome.matrix;
        exact.close();
        dbmResetClock(d.data(), 3, 2, 0);
        exact.reset(2, 0);
        ASSERT_TRUE(exact.equalsRaw(d.data()));
        ASSERT_LT(round, 3);
    }
}

TEST(DbmRangeEdgeOperands, ResetPastTheWordOverflowsAndRelaxStaysExact) {
    // x1 - x2 <= K, x2 <= K: resetting x2 to -K would need x1 - x2 <= 3K.
    Matrix d = Matrix::closedFrom(3, {{1, 2, le(K)}, {2, 0, le(K)}});
    ASSERT_EQ(d(1, 0), le(2 * K));
    EXPECT_THROW(dbmResetClock(d.data(), 3, 2, -K), BoundOverflow);

    // Relaxing works on sums of two bounds at the edges of the word.
    const std::vector<raw_t> e = closedOf(3, {{1, 0, lt(K)}, {2, 1, lt(K)}, {0, 1, lt(-(K - 10))}});
    ASSERT_EQ(e[2 * 3], lt(2 * K));
    RefZone relaxed = RefZone::fromRaw(e.data(), 3);
    relaxed.relaxColumn(0);
    EXPECT_TRUE(isExact(outcomeOf(e,
                                  [](raw_t* m) {
                                      dbmRelax(m, 3, 0);
                                      return true;
                                  }),
                        relaxed));
}

// D minus the zone x3 - x2 < K: the piece x3 - x2 >= K would hold x3 >= 3K.
TEST(DbmRangeEdgeOperands, FederationCutBeyondTheWordGivesEveryNodeBack) {
    const int dim = 4;
    const std::vector<raw_t> d = closedOf(dim, {{0, 1, le(-K)}, {1, 2, le(-K)}});
    const std::vector<raw_t> e = closedOf(dim, {{3, 2, lt(K)}});
    fedpool_t pool = fedPoolMake(dim);
    int ok = -1;
    EXPECT_THROW(dbmMinusDbm(d.data(), e.data(), dim, &ok, &pool), BoundOverflow);
    std::size_t pooled = 0;
    for (fednode_t* node = pool.free; node != nullptr; node = node->next) ++pooled;
    EXPECT_EQ(pooled, pool.allocated);

    fed_t fed = fedFromDBM(d.data(), dim, &pool);
    fed_t subtrahend = fedFromDBM(e.data(), dim, &pool);
    EXPECT_THROW(fedMinusFed(&fed, subtrahend.head, &pool), BoundOverflow);
    EXPECT_EQ(fed.head, nullptr);
    fedPoolRelease(&pool, subtrahend.head);
    pooled = 0;
    for (fednode_t* node = pool.free; node != nullptr; node = node->next) ++pooled;
    EXPECT_EQ(pooled, pool.allocated);
    fedPoolClear(&pool);
}

}  // namespace
}  // namespace zones::test
