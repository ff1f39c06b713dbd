// The zone value: its block layout, construction limits and operations.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/Bug.h"
#include "zones/Region.h"

using base::Bug;

namespace zones {
namespace {

struct RegionDeleter {
    void operator()(region* zone) const { region::destroy(zone); }
};
using RegionPtr = std::unique_ptr<region, RegionDeleter>;

RegionPtr make(int dim) { return RegionPtr(region::create(dim, true)); }

// Reads the region from its own address as plain words. The count comes from region::size, which
// includes the dimension word: 1 + 3 * 3 = 10 for dimension 3.
std::vector<int32_t> words(const region& zone) {
    const auto* first = reinterpret_cast<const int32_t*>(&zone);
    return std::vector<int32_t>(first, first + region::size(zone.dimension()));
}

TEST(Region, CreatedBlockIsTheDimensionThenTheInitialMatrix) {
    RegionPtr zone = make(3);
    const raw_t inf = kInfinity;
    // After the dimension come the rows. The word 1 means <= 0: row 0 keeps each clock at or above
    // zero, the diagonal is zero, and the other differences are unbounded.
    EXPECT_EQ(words(*zone), (std::vector<int32_t>{3, 1, 1, 1, inf, 1, inf, inf, inf, 1}));
    EXPECT_EQ(region::size(3), 10);
}

TEST(Region, SetZeroMakesEveryBoundNonStrictZero) {
    RegionPtr zone = make(3);
    zone->setZero();
    EXPECT_EQ(words(*zone), (std::vector<int32_t>{3, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(dbmIsInit(zone->bounds(), 3));
}

TEST(Region, ConstructInCallerMemoryKeepsOrInitialisesTheBounds) {
    std::vector<int32_t> block(region::size(2), 7);
    region* kept = region::construct(2, false, block.data());
    // Without initialisation only the dimension word is written; the four bounds keep their fill.
    EXPECT_EQ(block, (std::vector<int32_t>{2, 7, 7, 7, 7}));
    EXPECT_EQ(kept->dimension(), 2);
    region* fresh = region::construct(2, true, block.data());
    EXPECT_TRUE(dbmIsInit(fresh->bounds(), 2));
    EXPECT_EQ(region::construct(2, true, nullptr), nullptr);
    region::destroy(nullptr);
}

TEST(Region, AssignmentCopiesTheBoundsButNotTheDimensionWord) {
    RegionPtr source = make(3);
    ASSERT_TRUE(dbmConstrain(source->bounds(), 3, 1, 0, nonStrictBound(4)));
    std::vector<int32_t> block(region::size(3), 0);
    region* target = region::construct(3, true, block.data());
    // Assignment must leave this word alone, and must not size its copy by it either: 99 * 99
    // bounds would run far past the ten-word block.
    block[0] = 99;
    *target = *source;
    EXPECT_EQ(block[0], 99);
    // The dimension takes part in ==, so it is restored first; with 2 in its place the zones
    // differ although their bounds are the same.
    block[0] = 3;
    EXPECT_TRUE(*target == *source);
    block[0] = 2;
    EXPECT_FALSE(*target == *source);
}

TEST(Region, EmptyIntersectionLeavesTheStrictZeroMark) {
    RegionPtr atMost2 = make(2);
    RegionPtr atLeast5 = make(2);
    ASSERT_TRUE(dbmConstrain(atMost2->bounds(), 2, 1, 0, nonStrictBound(2)));
    ASSERT_TRUE(dbmConstrain(atLeast5->bounds(), 2, 0, 1, nonStrictBound(-5)));
    // x1 <= 2 and x1 >= 5 add up to a cycle of 2 - 5 = -3. An empty result is marked by < 0 in the
    // first diagonal entry, where a non-empty zone has <= 0.
    EXPECT_FALSE(atMost2->intersect(*atLeast5));
    EXPECT_EQ(atMost2->bounds()[0], kLtZero);

    RegionPtr between = make(2);
    ASSERT_TRUE(dbmConstrain(between->bounds(), 2, 0, 1, nonStrictBound(-1)));
    RegionPtr upTo3 = make(2);
    ASSERT_TRUE(dbmConstrain(upTo3->bounds(), 2, 1, 0, nonStrictBound(3)));
    EXPECT_TRUE(between->intersect(*upTo3));
    EXPECT_EQ(between->bounds()[0], kLeZero);
    EXPECT_EQ(between->bounds()[2], nonStrictBound(3));
}

TEST(Region, RelationToACloneAndToALargerZone) {
    RegionPtr zone = make(3);
    ASSERT_TRUE(dbmConstrain(zone->bounds(), 3, 1, 0, nonStrictBound(4)));
    RegionPtr copy(zone->clone());
    EXPECT_EQ(zone->relation(*copy), Equal);
    EXPECT_TRUE(*zone == *copy);
    // Delay drops the upper bound x1 <= 4, so the original becomes a proper subset of its copy.
    dbmUp(copy->bounds(), 3);
    EXPECT_EQ(zone->relation(*copy), Subset);
    EXPECT_EQ(copy->relation(*zone), Superset);
}

TEST(Region, CloneRelaxedUpIsACloneWithRelaxedUpperBounds) {
    RegionPtr zone = make(3);
    ASSERT_TRUE(dbmConstrain(zone->bounds(), 3, 1, 0, strictBound(4)));
    // Ties x2 to x1, so that the upper bound of x2 follows from that of x1. With dimension 3 the
    // upper bounds of x1 and x2 are entries 3 and 6, column 0 of rows 1 and 2.
    ASSERT_TRUE(dbmConstrain(zone->bounds(), 3, 2, 1, strictBound(0)));
    RegionPtr relaxed(zone->cloneRelaxedUp());
    RegionPtr expected(zone->clone());
    dbmRelax(expected->bounds(), 3, 0);
    EXPECT_TRUE(*relaxed == *expected);
    EXPECT_EQ(relaxed->bounds()[3], nonStrictBound(4));
    EXPECT_EQ(relaxed->bounds()[6], strictBound(4));  // x2 < x1 <= 4 keeps x2 < 4
}

TEST(Region, LargestDimensionIsCreatedConstrainedCopiedAndCompared) {
    RegionPtr zone = make(kMaxDimension);
    EXPECT_EQ(zone->dimension(), 255);
    // Each clock may exceed the one before it by at most 1, starting from the reference clock. The
    // 254 steps add up to x254 <= 254, which is the first entry of the last row, checked on the
    // copy below.
    for (int k = 1; k < kMaxDimension; ++k)
        ASSERT_TRUE(dbmConstrain(zone->bounds(), kMaxDimension, k, k - 1, nonStrictBound(1)));
    RegionPtr copy(zone->clone());
    EXPECT_TRUE(*copy == *zone);
    EXPECT_EQ(copy->bounds()[(kMaxDimension - 1) * kMaxDimension], nonStrictBound(kMaxDimension - 1));
    RegionPtr other = make(kMaxDimension);
    *other = *zone;
    EXPECT_EQ(other->relation(*zone), Equal);
    dbmUp(other->bounds(), kMaxDimension);
    EXPECT_EQ(zone->relation(*other), Subset);
}

TEST(Region, DimensionsOutsideTheSupportedRangeAreRefused) {
    std::vector<int32_t> block(region::size(2));
    // The values just below and just above the range, and a negative one.
    for (int dim : {0, -1, 256}) {
        SCOPED_TRACE(dim);
        const std::string message = "Zone dimension " + std::to_string(dim) + " is outside 1..255";
        try {
            // The call has to throw; if it returns, the next line records the failure. The message
            // must match word for word, and construct has to give the same one.
            region::create(dim, true);
            ADD_FAILURE() << "create accepted the dimension";
        } catch (const Bug& bug) {
            EXPECT_EQ(bug.what(), message);
        }
        try {
            region::construct(dim, false, block.data());
            ADD_FAILURE() << "construct accepted the dimension";
        } catch (const Bug& bug) {
            EXPECT_EQ(bug.what(), message);
        }
    }
}

}  // namespace
}  // namespace zones
