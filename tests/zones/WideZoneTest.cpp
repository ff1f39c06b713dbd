// Zones in 64-bit bounds against the exact reference: cuts of zones at the
// ends of the range are exact wherever their bounds end, the test of whether
// a cut stays in the word never passes one that leaves it, and the way back
// to words loosens exactly the bounds beyond the ceiling. Each case has its
// own fixed seed, shown with any failure.

#include <gtest/gtest.h>

#include <vector>

#include "ExactOutcome.h"
#include "ReferenceZone.h"
#include "zones/Dbm.h"
#include "zones/WideZone.h"

namespace zones::test {
namespace {

RefBound fromWide(int64_t bound) {
    if (bound == WideZone::kNone) return RefBound::infinite();
    const bool strict = (bound & 1) == 0;
    return {true, (bound - (strict ? 0 : 1)) / 2, strict};
}

testing::AssertionResult sameZone(const WideZone& wide, const RefZone& expected) {
    for (int i = 0; i < expected.dim(); ++i)
        for (int j = 0; j < expected.dim(); ++j)
            if (!(fromWide(wide.at(i, j)) == expected.at(i, j)))
                return testing::AssertionFailure() << "entry (" << i << ", " << j << ") differs; expected\n"
                                                   << expected.describe();
    return testing::AssertionSuccess();
}

// A constraint as the reference's random ones, or, one time in two, a
// bound within -5..5 on a clock or on the difference of two, as a model
// compares them.
RandomConstraint cutOf(CaseRandom& random, int dim) {
    if (random.chance(50)) return randomConstraint(random, dim, kEdgeRange);
    const int i = random.between(1, dim - 1);
    int j = random.below(dim - 1);
    if (j >= i) ++j;
    const int c = random.between(-5, 5);
    return {i, j, random.chance(50) ? RefBound::less(c) : RefBound::lessEqual(c)};
}

// Runs `body` on `cases` zones of 1 to 6 clocks: at the ends of the range
// as the reference makes them, or client states at the top.
template <typename Body>
void forEachZone(uint32_t baseSeed, int cases, Body body) {
    for (int n = 0; n < cases; ++n) {
        const uint32_t seed = baseSeed + static_cast<uint32_t>(n);
        CaseRandom random(seed);
        const int dim = random.between(2, 7);
        const bool top = random.chance(50);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << dim - 1 << " clocks"
                                        << (top ? ", at the top" : ""));
        body(random, dim, top ? randomZoneAtTheTop(random, dim) : randomZone(random, dim, kEdgeRange));
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(WideZone, CutsAreExactWhereverTheirBoundsEnd) {
    int beyondTheWord = 0;
    forEachZone(100, 400, [&](CaseRandom& random, int dim, RefZone exact) {
        const std::vector<raw_t> words = exact.toRaw();
        WideZone wide(words.data(), dim);
        ASSERT_TRUE(sameZone(wide, exact));
        for (int cut = random.between(1, 3); cut > 0; --cut) {
            const RandomConstraint c = cutOf(random, dim);
            exact.add(c.i, c.j, c.bound);
            const bool nonEmpty = exact.close();
            ASSERT_EQ(wide.constrain(c.i, c.j, c.bound.toRaw()), nonEmpty);
            if (!nonEmpty) return;
            ASSERT_TRUE(sameZone(wide, exact));
            beyondTheWord += exact.fitsWord() ? 0 : 1;
        }
    });
    // Cuts of zones already past the word are among them.
    EXPECT_GT(beyondTheWord, 20) << beyondTheWord;
}

TEST(WideZone, TheWordTestPassesNoCutThatLeavesTheWord) {
    int passed = 0;
    int refused = 0;
    forEachZone(600, 400, [&](CaseRandom& random, int dim, const RefZone& zone) {
        const RandomConstraint c = cutOf(random, dim);
        RefZone expected = zone;
        expected.add(c.i, c.j, c.bound);
        const std::vector<raw_t> words = zone.toRaw();
        if (!dbmConstraintStaysInWord(words.data(), dim, c.i, c.j, c.bound.toRaw())) {
            ++refused;
            return;
        }
        ++passed;
        const Outcome outcome =
            outcomeOf(words, [&](raw_t* d) { return dbmConstrain(d, dim, c.i, c.j, c.bound.toRaw()); });
        EXPECT_FALSE(outcome.overflow);
        EXPECT_TRUE(isExact(outcome, expected));
    });
    // Neither answer is given always.
    EXPECT_GT(passed, 100);
    EXPECT_GT(refused, 50);

    // Zones of a search, cut back at constants far below the top, never
    // take the way through 64 bits.
    for (uint32_t seed = 2000; seed < 2200; ++seed) {
        CaseRandom random(seed);
        const int dim = random.between(2, 9);
        const std::vector<raw_t> words = randomZone(random, dim, 100000).toRaw();
        const RandomConstraint c = randomConstraint(random, dim, 100000);
        EXPECT_TRUE(dbmConstraintStaysInWord(words.data(), dim, c.i, c.j, c.bound.toRaw())) << "seed " << seed;
    }
}

// The reference of WideZone::abstractAbove: every bound above the ceiling
// dropped, every one below minus the ceiling made (< -ceiling), then closed.
RefZone loosenedAbove(const RefZone& exact, int64_t ceiling) {
    RefZone loosened = exact;
    for (int i = 0; i < exact.dim(); ++i) {
        for (int j = 0; j < exact.dim(); ++j) {
            RefBound& bound = loosened.at(i, j);
            if (i == j || !bound.finite) continue;
            if (bound.constant > ceiling)
                bound = RefBound::infinite();
            else if (bound.constant < -ceiling)
                bound = RefBound::less(-ceiling);
        }
    }
    return loosened;
}

TEST(WideZone, TheWayBackToWordsLoosensTheBoundsBeyondTheCeilingOnly) {
    const int32_t ceilings[] = {0, 7, kMaxConstant / 2, kMaxConstant};
    int overflows = 0;
    forEachZone(1100, 300, [&](CaseRandom& random, int dim, RefZone exact) {
        const std::vector<raw_t> words = exact.toRaw();
        WideZone wide(words.data(), dim);
        const RandomConstraint c = cutOf(random, dim);
        exact.add(c.i, c.j, c.bound);
        if (!exact.close()) return;
        wide.constrain(c.i, c.j, c.bound.toRaw());
        for (const int32_t ceiling : ceilings) {
            SCOPED_TRACE(testing::Message() << "ceiling " << ceiling);
            const Outcome outcome = outcomeOf(std::vector<raw_t>(words.size()), [&](raw_t* d) {
                wide.abstractAbove(ceiling, d);
                return true;
            });
            EXPECT_TRUE(isExact(outcome, loosenedAbove(exact, ceiling)));
            overflows += outcome.overflow ? 1 : 0;
        }
    });
    // Chains of kept bounds near the largest constant still leave the word.
    EXPECT_GT(overflows, 0);
}

// Cutting a zone, at the ends of the range or at the top, by a zone loosened
// from a cut of it (as the deadlock question cuts its answers back to the
// state asked about) is exact, and writing the result back to words keeps
// every bound or, where one leaves the word, throws.
TEST(WideZone, IntersectionsAreExactAndGoBackToWordsOnlyWhereTheyFit) {
    int beyondTheWord = 0;
    int empty = 0;
    forEachZone(1500, 400, [&](CaseRandom& random, int dim, RefZone exact) {
        const std::vector<raw_t> words = exact.toRaw();
        WideZone wide(words.data(), dim);
        // A zone of the range, the cut made loosened, or a random one.
        RefZone other = random.chance(50) ? randomZone(random, dim, kEdgeRange) : exact;
        const RandomConstraint c = cutOf(random, dim);
        other.add(c.i, c.j, c.bound);
        if (!other.close()) return;
        other = loosenedAbove(other, random.chance(50) ? 7 : kMaxConstant);
        if (!other.close() || !other.fitsWord()) return;
        const std::vector<raw_t> cut = other.toRaw();
        for (int i = 0; i < dim; ++i)
            for (int j = 0; j < dim; ++j)
                if (i != j) exact.add(i, j, other.at(i, j));
        const Outcome outcome = outcomeOf(std::vector<raw_t>(words.size()), [&](raw_t* d) {
            if (!wide.intersect(cut.data())) return false;
            wide.write(d);
            return true;
        });
        RefZone expected = exact;
        const bool nonEmpty = expected.close();
        empty += nonEmpty ? 0 : 1;
        beyondTheWord += nonEmpty && !expected.fitsWord() ? 1 : 0;
        if (!nonEmpty) {
            EXPECT_FALSE(outcome.answer);
            EXPECT_FALSE(outcome.overflow);
            return;
        }
        EXPECT_TRUE(isExact(outcome, exact));
    });
    EXPECT_GT(empty, 20);
    EXPECT_GT(beyondTheWord, 5);
}

}  // namespace
}  // namespace zones::test
