/*
 * Checks how the constants of clock constraints are gathered into lower and upper maxima per clock
 * and a set of difference triples. Most tests feed hand-made records straight to add and compare
 * these three members; two others fill the info through accept, on properties and on a whole
 * system. The rest cover the limit on triples, clock indices out of range, equality and the
 * printed form. Raw bounds are 2 * value + 1 for <= and 2 * value for <.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "model/ClockExpr.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "NormalisationFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/normalisation/NormalisationInfo.h"

using namespace model;

using base::Bug;

namespace {

using namespace fixtures;
using search::NormalisationInfo;
using zones::kMaxConstant;

constexpr int32_t kNone = NormalisationInfo::kNone;

// A record as the compiler describes a constraint: the clocks each side can
// denote (none for the reference clock) and the range of the bound.
ClockConstraint record(std::set<int32_t> left, std::set<int32_t> right, int32_t lower, int32_t upper,
                       bool strict = false) {
    // Both sides are dummy constants: the expected results follow from the clock sets and the
    // range alone.
    return ClockConstraint(constant(0), constant(0), constant(lower), strict, std::move(left),
                           std::move(right), lower, upper);
}

using Triples = std::vector<std::vector<int32_t>>;

// Keeps the iteration order of the set, so expected lists must be sorted by i, then j, then bound.
Triples triplesOf(const NormalisationInfo& info) {
    Triples triples;
    for (const zones::constraint_t& c : info.differences) triples.push_back({c.i, c.j, c.bound});
    return triples;
}

class NormalisationInfoTest : public normtest::ThreeClockTest {};

// One case: all records go into one fresh info, and the last three columns are its whole content
// afterwards. The vectors have four entries because the fixture declares three clocks beside the
// reference clock 0.
struct Row {
    const char* name;
    std::vector<ClockConstraint> records;
    std::vector<int32_t> lower;  // clocks 0, x, y, z
    std::vector<int32_t> upper;
    Triples triples;
};

// A difference bound above 0 is kept as written and counts for the left clock: x - y <= 2 gives x
// the constant 2 and the triple {1, 2, 5}. One below 0 is turned round and counts for the right
// clock: x - y < -1 is the negation of y - x <= 1, raw 3. A range that includes 0 gives both forms
// for each value, so [-1, 1] makes six triples.
TEST_F(NormalisationInfoTest, CollectsBoundsAndDifferenceTriplesPerRecord) {
    const int32_t kMax = kMaxConstant;
    const std::vector<Row> rows = {
        {"nothing", {}, {0, kNone, kNone, kNone}, {0, kNone, kNone, kNone}, {}},
        {"x <= 5", {record({1}, {}, 5, 5)}, {0, kNone, kNone, kNone}, {0, 5, kNone, kNone}, {}},
        {"x >= 3 as 0 - x <= -3", {record({}, {1}, -3, -3)}, {0, 3, kNone, kNone}, {0, kNone, kNone, kNone}, {}},
        {"x - y <= 2", {record({1}, {2}, 2, 2)}, {0, 2, kNone, kNone}, {0, 2, kNone, kNone}, {{1, 2, 5}}},
        {"x - y < -1", {record({1}, {2}, -1, -1, true)}, {0, kNone, 1, kNone}, {0, kNone, 1, kNone}, {{2, 1, 3}}},
        {"x - y <= k, k in [-1, 1]",
         {record({1}, {2}, -1, 1)},
         {0, 1, 1, kNone},
         {0, 1, 1, kNone},
         {{1, 2, -1}, {1, 2, 1}, {1, 2, 3}, {2, 1, -2}, {2, 1, 0}, {2, 1, 2}}},
        {"x - y < k, k in [0, 0]: both sides of 0",
         {record({1}, {2}, 0, 0, true)},
         {0, 0, 0, kNone},
         {0, 0, 0, kNone},
         {{1, 2, 0}, {2, 1, 1}}},
        {"reversed range is read as min and max", {record({1}, {}, 7, 4)}, {0, kNone, kNone, kNone}, {0, 7, kNone, kNone}, {}},
        {"maxima over records, and the clocks of array sides",
         {record({1, 2}, {}, 4, 4), record({1}, {}, 9, 9), record({}, {2, 3}, -6, -2)},
         {0, kNone, 6, 6},
         {0, 9, 4, kNone},
         {}},
        {"upper range [0, 2000000000] is clamped", {record({1}, {}, 0, 2000000000)}, {0, kNone, kNone, kNone}, {0, kMax, kNone, kNone}, {}},
        {"lower bound with lower INT_MIN is clamped", {record({}, {1}, INT_MIN, 0)}, {0, kMax, kNone, kNone}, {0, kNone, kNone, kNone}, {}},
        {"difference beyond the constant range makes triples only inside it",
         {record({1}, {2}, kMaxConstant - 1, INT_MAX)},
         {0, kMax, kNone, kNone},
         {0, kMax, kNone, kNone},
         {{1, 2, 2 * (kMaxConstant - 1) + 1}, {1, 2, 2 * kMaxConstant + 1}}},
        {"difference with lower INT_MIN",
         {record({1}, {2}, INT_MIN, -kMaxConstant, true)},
         {0, kNone, kMax, kNone},
         {0, kNone, kMax, kNone},
         {{2, 1, 2 * kMaxConstant + 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NormalisationInfo info;
        for (const ClockConstraint& r : row.records) info.add(r);
        EXPECT_EQ(info.lowerBounds, row.lower);
        EXPECT_EQ(info.upperBounds, row.upper);
        EXPECT_EQ(triplesOf(info), row.triples);
        // Adding everything again changes nothing.
        NormalisationInfo again = info;
        for (const ClockConstraint& r : row.records) again.add(r);
        EXPECT_TRUE(again == info);
    }
}

TEST_F(NormalisationInfoTest, AWideDifferenceRangeIsRefusedBeforeAnyTriple) {
    NormalisationInfo info;
    try {
        // The range has 2000000 values and includes 0, so both sides together would make 4000000
        // triples.
        info.add(record({1}, {2}, 0, 1999999));
        FAIL() << "no refusal";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Too many clock difference constraints (more than 1048576)");
    }
    // An empty set shows that the refusal comes from the size of the range, not from filling the
    // set up to its limit.
    EXPECT_TRUE(info.differences.empty());
    // The whole int range of a bound, on pairs of array clocks.
    EXPECT_THROW(info.add(record({1, 2}, {3}, INT_MIN, INT_MAX)), RuntimeError);
    EXPECT_TRUE(info.differences.empty());
}

TEST_F(NormalisationInfoTest, AShortIntRangeGivesBothSidesOfEveryValue) {
    NormalisationInfo info;
    info.add(record({1}, {2}, -32767, 32767));
    // 65535 values with two sides each.
    EXPECT_EQ(info.differences.size(), 131070u);
    // x takes the upper end of the range and y the negated lower end; here the two are equal.
    EXPECT_EQ(info.lowerBounds[1], 32767);
    EXPECT_EQ(info.lowerBounds[2], 32767);
}

TEST_F(NormalisationInfoTest, TheSetIsRefusedPastItsLimitButNeverForTriplesItHolds) {
    NormalisationInfo info;
    const ClockConstraint first = record({1}, {2}, 1, 600000);  // one side only
    info.add(first);
    ASSERT_EQ(info.differences.size(), 600000u);
    // These 600000 triples would fit on their own, so the refusal comes while inserting: 448576 of
    // them go in before the set reaches 1048576.
    EXPECT_THROW(info.add(record({2}, {3}, 1, 600000)), RuntimeError);
    EXPECT_EQ(info.differences.size(), NormalisationInfo::kMaxDifferences);
    // The set is full, but it already holds each triple of the first record, so it need not grow.
    EXPECT_NO_THROW(info.add(first));
    EXPECT_EQ(info.differences.size(), NormalisationInfo::kMaxDifferences);
}

TEST_F(NormalisationInfoTest, AClockOutsideTheVectorsIsABug) {
    NormalisationInfo info;
    EXPECT_THROW(info.add(record({4}, {}, 1, 1)), Bug);
    // Records express the reference clock by an empty set, so an explicit 0 is refused just as 4
    // and -1 are.
    EXPECT_THROW(info.add(record({}, {0}, 1, 1)), Bug);
    EXPECT_THROW(info.add(record({1}, {-1}, 1, 1)), Bug);
    // A refused clock must leave no bound or triple behind.
    EXPECT_TRUE(info == NormalisationInfo());
}

TEST_F(NormalisationInfoTest, EqualityLooksAtEveryEntryTripleAndLength) {
    NormalisationInfo base;
    base.add(record({1}, {2}, 2, 2));
    NormalisationInfo same = base;
    EXPECT_TRUE(same == base);

    NormalisationInfo entry = base;
    entry.upperBounds[3] = 1;
    NormalisationInfo triple = base;
    triple.differences.insert({2, 1, 0});
    NormalisationInfo longer = base;
    longer.lowerBounds.push_back(kNone);
    NormalisationInfo shorterUpper = base;
    shorterUpper.upperBounds.pop_back();
    for (const NormalisationInfo* other : {&entry, &triple, &longer, &shorterUpper}) {
        // Compared in both directions because a check that walked the entries of one operand alone
        // could miss a surplus entry in the other.
        EXPECT_FALSE(*other == base);
        EXPECT_FALSE(base == *other);
    }
}

TEST_F(NormalisationInfoTest, PropertiesAddOnlyTheirClockConstraints) {
    // Integer conditions only, joined by and / or.
    TCTLExpressionHandle discreteOnly =
        new OrExpr(discrete(compareInteger(0, Compare::Equal, 1)), new AndExpr(discrete(constant(1)), discrete(constant(0))));
    NormalisationInfo info;
    discreteOnly->accept(&info);
    EXPECT_TRUE(info == NormalisationInfo());

    // Clock constraints under both connectives are reached.
    TCTLExpressionHandle mixed =
        new OrExpr(new AndExpr(discrete(constant(1)), clockConstraints({atMost(x, 0, 4)})),
                   clockConstraints({atMost(0, y, -2), below(x, y, 3)}));
    // x <= 4 and x - y < 3 both give x an upper constant, and the larger, 4, stays. Only the
    // difference gives x a lower one, 3, and its strict bound is stored raw as 6. 0 - y <= -2
    // means y >= 2.
    mixed->accept(&info);
    EXPECT_EQ(info.upperBounds, (std::vector<int32_t>{0, 4, kNone, kNone}));
    EXPECT_EQ(info.lowerBounds, (std::vector<int32_t>{0, 3, 2, kNone}));
    EXPECT_EQ(triplesOf(info), (Triples{{1, 2, 6}}));
}

TEST_F(NormalisationInfoTest, AModelAddsInvariantsAndClockGuardsButNotUpdates) {
    auto& p = model.process("P");
    p.location("a").invariant(clockConstraints({atMost(x, 0, 8)}));
    p.location("b");
    p.edge(0, 1).clockGuard(clockConstraints({atMost(0, y, -5)})).update(resetClock(x, 0)).resetting({x});
    p.edge(1, 0).update(resetClock(y, 700));
    base::Handle<System> system = model.buildPrepared();
    NormalisationInfo info;
    // If updates were collected, the reset of y to 700 would outweigh the 5 from its guard.
    system->accept(&info);
    EXPECT_EQ(info.upperBounds, (std::vector<int32_t>{0, 8, kNone, kNone}));
    EXPECT_EQ(info.lowerBounds, (std::vector<int32_t>{0, kNone, 5, kNone}));
    EXPECT_TRUE(info.differences.empty());
}

TEST_F(NormalisationInfoTest, PrintsBoundsAndTriplesInSetOrder) {
    NormalisationInfo info;
    info.add(record({1}, {2}, 0, 1));
    info.add(record({1}, {}, 5, 5));
    std::ostringstream out;
    info.print(out);
    // Clocks are printed by index, and z, which has no constant, shows the number behind kNone.
    // Within a pair the raw bound decides the order, so x2-x1<-1 (raw -2) precedes x2-x1<0 (raw
    // 0).
    EXPECT_EQ(out.str(),
              "Maximum lower bounds: 0 1 0 -1073741823 \n"
              "Maximum upper bounds: 0 5 0 -1073741823 \n"
              "Difference constraints: x1-x2<=0 x1-x2<=1 x2-x1<-1 x2-x1<0 \n");
}

}  // namespace
