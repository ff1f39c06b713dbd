// Zone storages of every kind against the matrix operations, on random
// zones: what is restored, how matrices relate to stored zones and how they
// widen by them.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ZoneStorageFixture.h"
#include "tests/zones/RandomZones.h"
#include "tests/zones/ZoneAssertions.h"

namespace storage::test {
namespace {

using zones::relation_t;
using zones::test::RandomZones;
using zones::test::sameZone;

class ZoneStorageRandomTest : public ZoneStorageTest {};

TEST_P(ZoneStorageRandomTest, RestoreGivesTheSavedZone) {
    RandomZones random(21 + GetParam().kind);
    std::vector<int> dims;
    for (int dim = 2; dim <= 33; ++dim) dims.push_back(dim);
    dims.push_back(255);
    for (const int dim : dims) {
        SCOPED_TRACE(::testing::Message() << "dim " << dim);
        // At dimension 255 a full matrix has 65025 entries, so two rounds do there.
        const int rounds = dim == 255 ? 2 : 16;
        // All zones of one dimension are stored before the first is read back, so a save that
        // disturbed an earlier record would show.
        std::vector<std::pair<Matrix, handle_t>> saved;
        for (int round = 0; round < rounds; ++round) {
            const Matrix zone = random.anyZone(dim);
            saved.emplace_back(zone, save(zone));
            EXPECT_EQ(storage.dimension(saved.back().second), dim);
        }
        for (const auto& [zone, handle] : saved) ASSERT_TRUE(sameZone(restore(handle), zone));
    }
}

// A zone related to `zone` in one of several ways: equal, tightened,
// widened, or drawn independently (mostly different).
Matrix relatedZone(RandomZones& random, const Matrix& zone) {
    const int dim = zone.dim;
    Matrix other = zone;
    switch (random.uniform(0, 4)) {
    case 0: return other;
    case 1: {  // tightened, or left when a bound would empty it
        const int i = random.uniform(0, dim - 1);
        // The offset runs from 1 to dim - 1, so j never equals i: at dim 4, i = 3 and an offset of
        // 2 give j = 1.
        const int j = (i + random.uniform(1, dim - 1)) % dim;
        // The bound is tried on a copy, so that `other` can still be returned unchanged when
        // dbmConstrain answers false.
        Matrix trial = other;
        if (zones::dbmConstrain(trial.data(), dim, i, j, random.bound(i, j, zones::test::Constants::Small)))
            return trial;
        return other;
    }
    case 2:
        // Clock 0 is the reference clock and cannot be freed, hence the draw from 1.
        zones::dbmFreeClock(other.data(), dim, random.uniform(1, dim - 1));
        return other;
    case 3: return Matrix(dim);
    default: return random.anyZone(dim);
    }
}

TEST_P(ZoneStorageRandomTest, RelationCoverageAndHullAgreeWithTheMatrixOperations) {
    RandomZones random(5 + GetParam().kind);
    std::array<int, 4> seen{};
    for (const int dim : {2, 3, 4, 6, 9, 13, 17, 33}) {
        SCOPED_TRACE(::testing::Message() << "dim " << dim);
        for (int round = 0; round < 60; ++round) {
            const Matrix stored = random.anyZone(dim);
            const Matrix query = random.chance(50) ? relatedZone(random, stored) : stored;
            // The second probe is derived from the query, not from the stored zone, so it may be
            // two changes away from what is stored.
            const Matrix probes[2] = {query, relatedZone(random, query)};
            const handle_t handle = save(stored);
            const Matrix restored = restore(handle);
            for (const Matrix& probe : probes) {
                // The probe comes first, so Subset means that the probe lies inside the stored
                // zone.
                const relation_t expected = zones::dbmRelation(probe.data(), restored.data(), dim);
                // The relation serves as an index, which relies on its four values lying between 0
                // and 3.
                ++seen[expected];
                setExact(true);
                ASSERT_EQ(storage.relation(probe.data(), dim, handle), expected);
                const bool inside = expected == zones::Subset || expected == zones::Equal;
                // Coverage folds Equal into Subset even in exact mode; Superset and Different pass
                // through unchanged.
                ASSERT_EQ(storage.coverage(probe.data(), dim, handle), inside ? zones::Subset : expected);
                setExact(false);
                // Without exactness only inclusion is told: Equal becomes Subset and Superset
                // becomes Different, for both calls.
                ASSERT_EQ(storage.relation(probe.data(), dim, handle), inside ? zones::Subset : zones::Different);
                ASSERT_EQ(storage.coverage(probe.data(), dim, handle), inside ? zones::Subset : zones::Different);

                Matrix hull = probe;
                // The hull is written into its first argument, so the storage and the matrix
                // operation each widen their own copy of the probe.
                storage.convexHull(hull.data(), dim, handle);
                Matrix expectedHull = probe;
                zones::dbmConvexHull(expectedHull.data(), restored.data(), dim);
                ASSERT_TRUE(sameZone(hull, expectedHull));
            }
            // Pairs with the one save of this round; without it the record count could not end at
            // zero.
            storage.release(handle);
        }
    }
    // Eight dimensions, 60 rounds and two probes make 960 comparisons; a relation that hardly came
    // up among them would leave its answers untested.
    for (int relation = 0; relation < 4; ++relation) EXPECT_GT(seen[relation], 10) << "relation " << relation;
    EXPECT_EQ(table.recordCount(), 0u);
}

// Dimensions beyond the first scratch matrix, in one storage, in both
// directions: the scratch grows and is never read past its end.
TEST_P(ZoneStorageRandomTest, LargerZonesGrowTheScratchMatrix) {
    RandomZones random(8);
    // The sizes rise, fall back and then pass the earlier largest. No handle is released, so zones
    // of several dimensions stay in the table together.
    for (const int dim : {13, 14, 40, 14, 13, 41}) {
        SCOPED_TRACE(::testing::Message() << "dim " << dim);
        const Matrix stored = random.anyZone(dim);
        const Matrix probe = relatedZone(random, stored);
        const handle_t handle = save(stored);
        // The exact flag is left as constructed, which is on, so the full relation is expected
        // here.
        EXPECT_EQ(storage.relation(probe.data(), dim, handle), zones::dbmRelation(probe.data(), stored.data(), dim));
        Matrix hull = probe;
        storage.convexHull(hull.data(), dim, handle);
        Matrix expected = probe;
        zones::dbmConvexHull(expected.data(), stored.data(), dim);
        EXPECT_TRUE(sameZone(hull, expected));
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ZoneStorageRandomTest, ::testing::ValuesIn(kZoneKinds), kindName);

}  // namespace
}  // namespace storage::test
