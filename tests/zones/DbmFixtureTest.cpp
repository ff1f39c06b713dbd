// Exact raw results of the matrix operations on small hand-made zones.

#include <gtest/gtest.h>

#include "MatrixFixture.h"
#include "zones/BoundOverflow.h"
#include "zones/ClockBits.h"
#include "zones/Dbm.h"

namespace zones {
namespace {

using test::Matrix;

// A raw bound is twice the constant, plus 1 when it is non-strict: le(3) is 7 and lt(3) is 6. The
// tighter bound is therefore the smaller number, and bounds compare as plain integers.
constexpr raw_t le(int32_t c) { return nonStrictBound(c); }
constexpr raw_t lt(int32_t c) { return strictBound(c); }

TEST(BoundArithmetic, SumKeepsStrictnessOfEitherOperand) {
    // Raw 5 and 6 give 10, which is (< 5): the constants add up, and the sum is strict as soon as
    // one operand is.
    EXPECT_EQ(boundSum(le(2), lt(3)), 10);
    EXPECT_EQ(boundSum(le(2), le(3)), 11);
    EXPECT_EQ(boundSum(lt(-2), lt(3)), lt(1));
    EXPECT_EQ(pathBound(le(2), kInfinity), kInfinity);
    EXPECT_EQ(pathBound(kInfinity, le(-2)), kInfinity);
}

TEST(BoundArithmetic, SumsBeyondAWordAreReportedNotClamped) {
    const raw_t top = le(kMaxConstant);  // 1073741823
    EXPECT_EQ(boundSum(top, top), kMaxFinite);
    // The raw sum would be 2147483647, which still fits a 32-bit word but lies above kMaxFinite
    // (2147483645), so it has to throw.
    EXPECT_THROW(boundSum(kMaxFinite, le(1)), BoundOverflow);
    EXPECT_THROW(boundSum(kMaxFinite, kMaxFinite), BoundOverflow);
    EXPECT_EQ(boundSum(le(-kMaxConstant), le(-kMaxConstant)), -2147483643);
    // kMinFinite is even, so it is the strict bound (< -1073741822). One less would be raw
    // -2147483646, inside the word but below the smallest finite value.
    EXPECT_THROW(boundSum(kMinFinite, lt(-1)), BoundOverflow);
    EXPECT_EQ(boundSum(kMinFinite, le(0)), kMinFinite);
    EXPECT_EQ(kMinFinite, -0x7FFFFFFC);
}

TEST(BoundArithmetic, InRangeAcceptsInfinityAndConstantsUpToTheLimit) {
    EXPECT_TRUE(boundInRange(kInfinity));
    EXPECT_TRUE(boundInRange(le(kMaxConstant)));
    EXPECT_TRUE(boundInRange(lt(kMaxConstant)));
    EXPECT_TRUE(boundInRange(le(-kMaxConstant)));
    EXPECT_TRUE(boundInRange(lt(-kMaxConstant)));
    // One raw step past either limit lands on the next constant: 1073741824 is (< 536870912), and
    // on the other side -1073741823 is (<= -536870912).
    EXPECT_FALSE(boundInRange(le(kMaxConstant) + 1));
    EXPECT_FALSE(boundInRange(lt(-kMaxConstant) - 1));
    EXPECT_FALSE(boundInRange(kMaxFinite));
    EXPECT_FALSE(boundInRange(kMinFinite));
}

TEST(DbmFixture, DimensionOneIsTheSingleReferenceClock) {
    Matrix d(1);
    EXPECT_EQ(d.entries, std::vector<raw_t>{1});
    Matrix e(1);
    const uint32_t bits[1] = {1};
    EXPECT_TRUE(dbmClose(d.data(), 1));
    EXPECT_TRUE(dbmIntersect(d.data(), e.data(), 1));
    EXPECT_TRUE(dbmCloseMarked(d.data(), 1, bits));
    EXPECT_EQ(dbmRelation(d.data(), e.data(), 1), Equal);
    // True for want of clocks: beside the reference clock there is no upper bound to find.
    EXPECT_TRUE(dbmIsUnbounded(d.data(), 1));
    EXPECT_EQ(d.entries, std::vector<raw_t>{1});
}

TEST(DbmFixture, ConstrainBelowZeroEmptiesAndLooserBoundChangesNothing) {
    Matrix d(3);
    EXPECT_TRUE(dbmConstrain(d.data(), 3, 1, 0, le(4)));
    const Matrix before = d;
    EXPECT_TRUE(dbmConstrain(d.data(), 3, 1, 0, le(6)));
    EXPECT_TRUE(dbmConstrain(d.data(), 3, 1, 0, le(4)));
    EXPECT_EQ(d, before);

    // x1 < 0 meets x1 >= 0. The constants sum to 0 but the cycle is strict, raw 0 against
    // kLeZero's 1, so the zone is empty.
    EXPECT_FALSE(dbmConstrain(d.data(), 3, 1, 0, lt(0)));
    EXPECT_EQ(d(0, 0), kEmptyMark);
}

TEST(DbmFixture, ConstrainToValueAgainstTheClocksBoundMarksBothDiagonals) {
    Matrix d = Matrix::closedFrom(3, {{2, 0, le(3)}});
    // x2 == 5 against x2 <= 3 makes a cycle of -5 + 3 = -2 through clocks 0 and 2, and the
    // diagonal entries of both carry the mark.
    EXPECT_FALSE(dbmConstrainToValue(d.data(), 3, 2, 5));
    EXPECT_EQ(d(0, 0), kEmptyMark);
    EXPECT_EQ(d(2, 2), kEmptyMark);
}

TEST(DbmFixture, ConstrainToValueWorksAtBothEndsOfTheConstantRange) {
    Matrix d(3);
    EXPECT_TRUE(dbmConstrainToValue(d.data(), 3, 1, kMaxConstant));
    EXPECT_EQ(d(1, 0), 1073741823);
    EXPECT_EQ(d(0, 1), -1073741821);
    EXPECT_EQ(d(1, 2), 1073741823);  // x1 - x2 <= C, since x2 >= 0
    EXPECT_EQ(d(2, 1), kInfinity);

    Matrix e(3);
    EXPECT_TRUE(dbmConstrainToValue(e.data(), 3, 2, 0));
    EXPECT_TRUE(dbmConstrain(e.data(), 3, 1, 2, le(kMaxConstant)));
    // x1 == -C contradicts x1 >= 0. The call has to answer false; a BoundOverflow caused by the
    // extreme constant would fail the test.
    EXPECT_FALSE(dbmConstrainToValue(e.data(), 3, 1, -kMaxConstant));
    EXPECT_EQ(e(0, 0), kEmptyMark);
}

TEST(DbmFixture, ResetToTheLargestConstant) {
    Matrix d(3);
    dbmResetClock(d.data(), 3, 2, kMaxConstant);
    EXPECT_EQ(d(2, 0), 1073741823);
    EXPECT_EQ(d(0, 2), -1073741821);
    EXPECT_EQ(d(2, 2), kLeZero);
    EXPECT_EQ(d(2, 1), 1073741823);  // x2 - x1 <= C, since x1 >= 0
    EXPECT_EQ(d(1, 2), kInfinity);
    dbmConstrainToValue(d.data(), 3, 1, kMaxConstant);
    dbmUp(d.data(), 3);
    // Closing a copy must change nothing, which shows that reset, constraint and delay together
    // left the matrix closed.
    Matrix closed = d;
    EXPECT_TRUE(dbmClose(closed.data(), 3));
    EXPECT_EQ(closed, d);
}

TEST(DbmFixture, ManyConstraintsEmptyOnlyThroughTheClosureAreMarked) {
    Matrix d(3);
    ASSERT_TRUE(dbmConstrain(d.data(), 3, 2, 1, le(0)));  // x2 <= x1
    const constraint_t constraints[] = {{1, 0, le(2)}, {0, 2, le(-3)}};  // x1 <= 2, x2 >= 3
    // Neither constraint contradicts its opposite entry. The emptiness shows only on the cycle x2
    // <= x1, x1 <= 2, x2 >= 3, of weight 0 + 2 - 3 = -1.
    EXPECT_FALSE(dbmConstrainMany(d.data(), 3, constraints, 2));
    EXPECT_EQ(d(0, 0), kEmptyMark);
}

TEST(DbmFixture, ManyConstraintsWithOneContradictingItsOppositeEntry) {
    Matrix d(3);
    const constraint_t constraints[] = {{1, 0, le(2)}, {0, 1, le(-4)}};  // x1 <= 2, x1 >= 4
    // The start matrix has no upper bound on x1, so it is the two new constraints that contradict
    // each other: 2 - 4 = -2.
    EXPECT_FALSE(dbmConstrainMany(d.data(), 3, constraints, 2));
    EXPECT_EQ(d(0, 0), kEmptyMark);
}

TEST(DbmFixture, ConstrainMarkedDoesNotMarkButCloseMarkedDoes) {
    Matrix d(3);
    uint32_t bits[kBitTableWords] = {};
    ASSERT_TRUE(dbmConstrainMarked(d.data(), 3, 2, 1, le(0), bits));
    ASSERT_TRUE(dbmConstrainMarked(d.data(), 3, 1, 0, le(2), bits));
    // The zone is already empty through x2 <= x1 <= 2, yet the answer is true: the matrix is not
    // closed in between, so the opposite entry d(2, 0) is still infinite.
    ASSERT_TRUE(dbmConstrainMarked(d.data(), 3, 0, 2, le(-3), bits));
    EXPECT_EQ(bits[0], 0b111u);
    // x1 >= 3 does meet its opposite entry x1 <= 2, so the answer is false, but d(0, 0) stays as
    // it was: callers have to go by the answer, not by the mark.
    EXPECT_FALSE(dbmConstrainMarked(d.data(), 3, 0, 1, le(-3), bits));
    EXPECT_EQ(d(0, 0), kLeZero);
    EXPECT_FALSE(dbmCloseMarked(d.data(), 3, bits));
    EXPECT_EQ(d(0, 0), kEmptyMark);
}

TEST(DbmFixture, RelationWithLooserEntriesOnBothSidesIsDifferent) {
    Matrix d = Matrix::closedFrom(3, {{1, 0, le(3)}, {2, 0, le(5)}});
    Matrix e = Matrix::closedFrom(3, {{1, 0, le(4)}, {2, 0, le(4)}});
    EXPECT_EQ(dbmRelation(d.data(), e.data(), 3), Different);
    EXPECT_EQ(dbmRelation(e.data(), d.data(), 3), Different);
    EXPECT_EQ(dbmRelation(d.data(), d.data(), 3), Equal);
    Matrix f = Matrix::closedFrom(3, {{1, 0, le(3)}, {2, 0, le(4)}});
    EXPECT_EQ(dbmRelation(f.data(), d.data(), 3), Subset);
    EXPECT_EQ(dbmRelation(d.data(), f.data(), 3), Superset);
}

TEST(DbmFixture, ExtrapolateMaxCopiesColumnZeroIntoTheColumnOfAClockWithoutConstant) {
    const int32_t max[] = {0, 10, kNoConstant};
    // 1 <= x1 <= 3, 2 <= x2 <= 4, x1 - x2 <= 0.
    Matrix d = Matrix::closedFrom(
        3, {{0, 1, le(-1)}, {1, 0, le(3)}, {0, 2, le(-2)}, {2, 0, le(4)}, {1, 2, le(0)}});
    dbmExtrapolateMax(d.data(), 3, max);
    EXPECT_EQ(d(0, 2), kLeZero);
    // x1 - x2 was at most 0. With x2 known only to be >= 0, x1's own upper bound of 3 is what
    // remains.
    EXPECT_EQ(d(1, 2), d(1, 0));
    EXPECT_EQ(d(1, 0), le(3));
    EXPECT_EQ(d(0, 1), le(-1));
    EXPECT_EQ(d(2, 0), kInfinity);
    EXPECT_EQ(d(2, 1), kInfinity);
}

TEST(DbmFixture, DownLeavesAnExactZeroLowerBoundAndReplacesTighterOnes) {
    // x1 >= 3, x2 >= x1 + 2: after down x1 >= 0 and x2 >= 2.
    Matrix d = Matrix::closedFrom(3, {{0, 1, le(-3)}, {1, 2, le(-2)}});
    dbmDown(d.data(), 3, 1);
    EXPECT_EQ(d(0, 1), kLeZero);
    // x2 - x1 >= 2 survives going back in time, so x2 cannot fall below 2 even when x1 reaches 0.
    EXPECT_EQ(d(0, 2), le(-2));

    // Only lower bounds tighter than (<= 0) are recomputed.
    Matrix e(3);
    // Written straight into the matrix, which is then not closed: closure would give x1 >= 3 in
    // e(0, 1). This shows whether column 1 is searched at all.
    e(2, 1) = le(-3);
    dbmDown(e.data(), 3, 1);
    EXPECT_EQ(e(0, 1), kLeZero);
    e(0, 1) = lt(0);
    dbmDown(e.data(), 3, 1);
    EXPECT_EQ(e(0, 1), le(-3));
}

TEST(DbmFixture, ClosureAfterExtrapolationRunsThroughClocksWithoutLimit) {
    // x1 = x2 + 3, 0 <= x2 <= 7; x2 is never abstracted.
    const int32_t max[] = {0, 5, kNoLimit};
    Matrix d = Matrix::closedFrom(3, {{1, 2, le(3)}, {2, 1, le(-3)}, {2, 0, le(7)}});
    ASSERT_EQ(d(1, 0), le(10));
    dbmExtrapolateMaxPlus(d.data(), 3, max);
    // x1 <= 10 exceeds the constant 5 and is dropped, then comes back as 3 + 7 through x2, raw 21.
    // A closure that skipped x2 would leave it infinite, and x1 > 12 below would not contradict
    // it.
    EXPECT_EQ(d(1, 0), 21);
    EXPECT_FALSE(dbmConstrain(d.data(), 3, 0, 1, lt(-12)));  // x1 > 12
    EXPECT_EQ(d(0, 0), kEmptyMark);
}

}  // namespace
}  // namespace zones
