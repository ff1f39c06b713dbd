// Zone storages of every kind: references, the zone of dimension 1, the
// table under them and the memory they give back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <random>
#include <vector>

#include "ZoneStorageFixture.h"
#include "storage/DBMStorage.h"
#include "storage/SimpleDBMStorage.h"
#include "tests/zones/ZoneAssertions.h"
#include "zones/MinGraph.h"

namespace storage::test {
namespace {

using zones::constraint_t;
using zones::nonStrictBound;
using zones::strictBound;

// x1 <= a and x2 <= b, closed.
Matrix boxZone(int a, int b) {
    // Each triple is i, j and a bound on xi - xj, with x0 as the zero clock. Different
    // non-negative pairs (a, b) give different zones, which the tests that count records rely on.
    return Matrix::closedFrom(3, {{1, 0, nonStrictBound(a)}, {2, 0, nonStrictBound(b)}});
}

TEST_P(ZoneStorageTest, ReferencesKeepAZoneUntilTheLastRelease) {
    const Matrix zone = boxZone(3, 5);
    // The references go 1, 2, 1, 2, 1, 0 through the saves and releases below; the record must
    // outlast all but the last step.
    const handle_t handle = save(zone);
    ASSERT_NE(handle, kNullHandle);
    EXPECT_EQ(save(zone), handle);
    EXPECT_EQ(table.recordCount(), 1u);
    storage.release(handle);
    EXPECT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(save(zone), handle) << "one reference was left";
    storage.release(handle);
    storage.release(handle);
    EXPECT_EQ(table.recordCount(), 0u);
    // This handle is not compared with the old one: after the last release only the contents are
    // promised, not the address.
    const handle_t again = save(zone);
    EXPECT_EQ(table.recordCount(), 1u);
    EXPECT_TRUE(zones::test::sameZone(restore(again), zone));
}

TEST_P(ZoneStorageTest, AZoneSaved65535TimesStays) {
    const Matrix zone = boxZone(1, 2);
    const handle_t handle = save(zone);
    // With the save above this makes 65536 references, and the loop below releases as many. An
    // ordinary count would reach zero; the record is expected to stay, because a count that has
    // hit its ceiling can no longer tell how many holders are left.
    for (int k = 1; k < 65536; ++k) ASSERT_EQ(save(zone), handle);
    for (int k = 0; k < 65536; ++k) storage.release(handle);
    EXPECT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(save(zone), handle);
    EXPECT_TRUE(zones::test::sameZone(restore(handle), zone));
}

TEST_P(ZoneStorageTest, DimensionOneIsTheNullHandle) {
    const Matrix single(1);
    EXPECT_EQ(save(single), kNullHandle);
    EXPECT_EQ(table.recordCount(), 0u);
    // An arbitrary start value, so that the single entry checked below must have been written by
    // restore.
    zones::raw_t out = 77;
    storage.restore(&out, kNullHandle);
    EXPECT_EQ(out, zones::kLeZero);
    EXPECT_EQ(storage.dimension(kNullHandle), 1);
    EXPECT_TRUE(storage.isExact());
    EXPECT_EQ(storage.relation(single.data(), 1, kNullHandle), zones::Equal);
    EXPECT_EQ(storage.coverage(single.data(), 1, kNullHandle), zones::Subset);
    zones::raw_t hull = zones::kLeZero;
    storage.convexHull(&hull, 1, kNullHandle);
    EXPECT_EQ(hull, zones::kLeZero);
    // Releasing the null handle has to be accepted, since callers get it from save like any other
    // handle; there is no record behind it.
    storage.release(kNullHandle);
    setExact(false);
    EXPECT_FALSE(storage.isExact());
    // The same relation was Equal above; with the flag off it is reported as Subset, even where
    // nothing is stored.
    EXPECT_EQ(storage.relation(single.data(), 1, kNullHandle), zones::Subset);
}

TEST_P(ZoneStorageTest, ExactFlagIsSetByItsKeyOnly) {
    const bool no = false;
    // The string holds its own copy of the characters, so c_str() gives the key's text at a
    // different address.
    const std::string sameText = keys::EXACT_RELATION.name();
    ASSERT_EQ(sameText, "base:EXACT_RELATION");
    storage.setProperty(sameText.c_str(), &no);
    EXPECT_TRUE(storage.isExact()) << "keys are told apart by address";
    base::setOption(storage, keys::EXACT_RELATION, &no);
    EXPECT_FALSE(storage.isExact());
}

// The relation and the coverage of x1 <= 2 to the stored x1 <= 3 under
// both flags, and of the stored zone to itself.
TEST_P(ZoneStorageTest, InclusionTestAnswersSubsetOrDifferent) {
    const Matrix stored = boxZone(3, 3);
    const Matrix inside = boxZone(2, 3);
    const Matrix outside = boxZone(4, 3);
    const handle_t handle = save(stored);
    struct Case {
        // A reference, so the matrices named in the table must outlive it.
        const Matrix& query;
        zones::relation_t exact;
        zones::relation_t inexact;
        zones::relation_t coverage;  // exact; inexact as the relation
    };
    const Case cases[] = {
        {inside, zones::Subset, zones::Subset, zones::Subset},
        {stored, zones::Equal, zones::Subset, zones::Subset},
        {outside, zones::Superset, zones::Different, zones::Superset},
    };
    for (const bool exact : {true, false}) {
        // The flag is read at the time of the query: the zone is saved once and the same handle
        // answers in both modes.
        setExact(exact);
        for (const Case& c : cases) {
            EXPECT_EQ(storage.relation(c.query.data(), 3, handle), exact ? c.exact : c.inexact) << "exact " << exact;
            EXPECT_EQ(storage.coverage(c.query.data(), 3, handle), exact ? c.coverage : c.inexact) << "exact " << exact;
        }
    }
    // A query of another dimension is an ordinary case, not an error: dimension 4 against the
    // stored 3 answers Different from both calls.
    const Matrix otherDimension(4);
    setExact(true);
    EXPECT_EQ(storage.relation(otherDimension.data(), 4, handle), zones::Different);
    EXPECT_EQ(storage.coverage(otherDimension.data(), 4, handle), zones::Different);
}

// Three zones in one chain, released in every order: whatever is left is
// still found under its handle and reads back.
TEST_P(ZoneStorageTest, OneChainSurvivesReleasesInAnyOrder) {
    // One hash for all three zones puts them in the same chain, where only their contents tell
    // them apart.
    constexpr uint32_t kSameHash = 0x12340000;
    const std::array<Matrix, 3> zones = {boxZone(1, 1), boxZone(2, 1), boxZone(3, 1)};
    // Must start sorted: next_permutation returns false after the last ordering, so the loop sees
    // all 3! = 6 of them only from the first one.
    std::array<int, 3> order = {0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message() << "release order " << order[0] << order[1] << order[2]);
        std::array<handle_t, 3> handles{};
        // Every handle gets one reference here and loses it in the loop below, so each release
        // order starts with an empty table.
        for (int z = 0; z < 3; ++z) handles[z] = storage.save(zones[z].data(), 3, kSameHash);
        std::array<bool, 3> live = {true, true, true};
        for (const int released : order) {
            storage.release(handles[released]);
            live[released] = false;
            EXPECT_EQ(table.recordCount(), static_cast<uint32_t>(std::count(live.begin(), live.end(), true)));
            for (int z = 0; z < 3; ++z) {
                if (!live[z]) continue;
                EXPECT_EQ(storage.save(zones[z].data(), 3, kSameHash), handles[z]) << "zone " << z;
                // Takes back the reference the save just added. Otherwise the zone's own turn in
                // the release order would leave its record alive and the count above would be
                // wrong.
                storage.release(handles[z]);
                EXPECT_TRUE(zones::test::sameZone(restore(handles[z]), zones[z]));
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_P(ZoneStorageTest, GrowsWithManyZonesAndFreesThemAll) {
    // 300 times 300 gives 90000 different zones, between the first doubling above 65535 records
    // and the next above 131071, so the mask ends at 0x1ffff.
    std::vector<Matrix> zones;
    for (int a = 0; a < 300; ++a)
        for (int b = 0; b < 300; ++b) zones.push_back(boxZone(a, b));
    std::vector<handle_t> handles;
    for (const Matrix& zone : zones) handles.push_back(save(zone));
    EXPECT_EQ(table.recordCount(), zones.size());
    EXPECT_EQ(table.tableMask(), 0x1ffffu) << "doubled once above 65535 zones";
    // A fixed seed keeps the probes and the release order the same from run to run.
    std::mt19937 rng(11);
    for (int probe = 0; probe < 2000; ++probe) {
        const std::size_t z = rng() % zones.size();
        ASSERT_EQ(save(zones[z]), handles[z]);
        // Each probe's save is undone at once, so every zone still has exactly one reference when
        // the releases in random order begin.
        storage.release(handles[z]);
        ASSERT_TRUE(zones::test::sameZone(restore(handles[z]), zones[z]));
    }
    std::vector<std::size_t> order(zones.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t k = 0; k < order.size(); ++k) {
        storage.release(handles[order[k]]);
        // Zones still stored stay findable while others leave their chains.
        if (k % 997 == 0 && k + 1 < order.size()) {
            // The next zone in the order is still stored, as its release comes one step later.
            // With 90000 zones this happens at k = 0, 997 and so on to 89730, 91 times in all.
            const std::size_t z = order[k + 1];
            ASSERT_EQ(save(zones[z]), handles[z]);
            storage.release(handles[z]);
        }
    }
    EXPECT_EQ(table.recordCount(), 0u);
    // Releasing never shrinks the table: the 131072 buckets of the doubled table remain in the
    // count after the last record has gone.
    EXPECT_EQ(storage.bytesInUse(), (table.tableMask() + std::size_t{1}) * sizeof(void*))
        << "every record uncounted, the doubled table counted";
}

// From a small start the table doubles several times. Hashes cut to their
// ten lowest bits make chains of zones of one hash as well as of different
// hashes; zones are then released, in random order, from chains the
// doublings split, and the rest must stay findable.
TEST_P(ZoneStorageTest, GrowsFromASmallStartAndReleasesFromSplitChains) {
    // A second storage over the fixture's allocator. As a local it is destroyed before the
    // fixture, and so before that allocator.
    const std::unique_ptr<ZoneStorage> small = makeZoneStorage(&memory, false, GetParam().kind, TableStart::Small);
    const auto& smallTable = dynamic_cast<const AbstractZoneStorage&>(*small);
    EXPECT_EQ(smallTable.tableMask(), kSmallTableBuckets - 1);
    EXPECT_EQ(small->bytesInUse(), kSmallTableBuckets * sizeof(void*)) << "an empty storage costs its buckets";
    std::vector<Matrix> zones;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 50; ++b) zones.push_back(boxZone(a, b));
    // The mask leaves at most 1024 different hashes for 2000 zones, so some zones must share one.
    // The same cut has to be applied to every save of a zone, or a lookup would search under
    // another hash.
    const auto saveSmall = [&](const Matrix& m) { return small->save(m.data(), m.dim, hashOf(m) & 0x3ff); };
    std::vector<handle_t> handles;
    for (const Matrix& zone : zones) handles.push_back(saveSmall(zone));
    EXPECT_EQ(smallTable.recordCount(), zones.size());
    // 2000 records are more than 1023 and fewer than 2048, so the table doubles seven times, from
    // 16 buckets to 2048.
    EXPECT_EQ(smallTable.tableMask(), 2047u) << "doubled from 16 buckets up to the count";
    std::vector<std::size_t> order(zones.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::mt19937 rng(5);
    std::shuffle(order.begin(), order.end(), rng);
    const std::size_t released = order.size() / 2;
    for (std::size_t k = 0; k < released; ++k) small->release(handles[order[k]]);
    EXPECT_EQ(smallTable.recordCount(), zones.size() - released);
    for (std::size_t k = released; k < order.size(); ++k) {
        const std::size_t z = order[k];
        // Finding the old handle shows that the record is still linked in the right chain after
        // the doublings and after its neighbours were removed.
        ASSERT_EQ(saveSmall(zones[z]), handles[z]) << "zone " << z;
        // Drops only the reference added by the lookup; the original one keeps the handle valid
        // for the dimension query that follows.
        small->release(handles[z]);
        ASSERT_EQ(small->dimension(handles[z]), 3);
    }
    for (std::size_t k = 0; k < released; ++k) {
        const std::size_t z = order[k];
        // The first half was fully released, so these zones are stored anew and may get other
        // handles; only their contents are checked.
        const handle_t again = saveSmall(zones[z]);
        Matrix out(3);
        small->restore(out.data(), again);
        ASSERT_TRUE(zones::test::sameZone(out, zones[z])) << "zone " << z;
    }
    EXPECT_EQ(smallTable.recordCount(), zones.size());
}

// Words of the record of the stored zone: the link, the hash and the
// reference count, then the zone.
uint32_t recordWords(int kind, handle_t handle) {
    constexpr uint32_t kLeading = (sizeof(void*) + 2 * sizeof(uint32_t)) / sizeof(uint32_t);
    const auto* data = reinterpret_cast<const int32_t*>(handle);
    // Kind 0 has its dimension in the first word and stores the square of it in words; the other
    // kinds carry an encoded header from which mingraphSize derives the length.
    return kLeading + (kind == 0 ? static_cast<uint32_t>(data[0] * data[0]) : zones::mingraphSize(data));
}

TEST_P(ZoneStorageTest, ReleaseGivesBackTheWholeRecord) {
    const Matrix first = Matrix::closedFrom(5, {{1, 0, nonStrictBound(4)}, {2, 1, strictBound(2)}, {0, 3, nonStrictBound(-1)}});
    const Matrix second = boxZone(1, 2);
    const handle_t handle = save(first);
    save(second);  // so that the first record is not the last one cut
    // Computed before the release, because it reads the record itself.
    const uint32_t words = recordWords(GetParam().kind, handle);
    storage.release(handle);
    // The block must come back under exactly the size it was taken with. A release that miscounted
    // by two words either way would show in one of the neighbouring sizes.
    EXPECT_EQ(memory.freeBlocks(words), 1u);
    EXPECT_EQ(memory.freeBlocks(words + 2), 0u);
    EXPECT_EQ(memory.freeBlocks(words - 2), 0u);
    // The request has the size of the only free block on that list, so the same address comes
    // back.
    EXPECT_EQ(save(first), handle) << "the record's block is reused";
}

// The count of bytes in use follows the records: a record is counted when it
// is made, not when a save finds it, and uncounted with its last reference.
TEST_P(ZoneStorageTest, BytesInUseFollowTheRecords) {
    const std::size_t empty = storage.bytesInUse();
    EXPECT_EQ(empty, (table.tableMask() + std::size_t{1}) * sizeof(void*)) << "the table alone";
    const int kind = GetParam().kind;
    const Matrix first = Matrix::closedFrom(5, {{1, 0, nonStrictBound(4)}, {2, 1, strictBound(2)}});
    const Matrix second = boxZone(1, 2);
    const handle_t a = save(first);
    const std::size_t withFirst = empty + recordWords(kind, a) * sizeof(int32_t);
    EXPECT_EQ(storage.bytesInUse(), withFirst);
    // This gives `a` a second reference, which is why it takes two releases below before its bytes
    // are uncounted.
    EXPECT_EQ(save(first), a);
    EXPECT_EQ(save(Matrix(1)), kNullHandle);
    EXPECT_EQ(storage.bytesInUse(), withFirst) << "found again, or not stored at all";
    const handle_t b = save(second);
    EXPECT_EQ(storage.bytesInUse(), withFirst + recordWords(kind, b) * sizeof(int32_t));
    storage.release(a);
    EXPECT_EQ(storage.bytesInUse(), withFirst + recordWords(kind, b) * sizeof(int32_t)) << "one reference left";
    storage.release(a);
    EXPECT_EQ(storage.bytesInUse(), empty + recordWords(kind, b) * sizeof(int32_t));
    // Clearing drops the second record although its reference was never released, leaving only the
    // buckets counted.
    storage.clear();
    EXPECT_EQ(storage.bytesInUse(), empty);
}

TEST_P(ZoneStorageTest, EachKindKeepsItsOwnForm) {
    // A zone with small bounds whose minimal graph is far smaller than the
    // matrix.
    const Matrix zone = Matrix::closedFrom(
        6, {{1, 0, nonStrictBound(5)}, {2, 1, nonStrictBound(0)}, {1, 2, nonStrictBound(0)}, {3, 0, nonStrictBound(7)}});
    const handle_t handle = save(zone);
    // The first word at the handle describes the layout, and the checks below read it directly.
    const auto header = static_cast<uint32_t>(reinterpret_cast<const int32_t*>(handle)[0]);
    const int kind = GetParam().kind;
    if (kind == 0) {
        EXPECT_EQ(header, 6u) << "the dimension in place of entry (0,0)";
        // A plain matrix has no flag bits in its first word, so the checks below do not apply to
        // it.
        return;
    }
    // The low 16 bits hold the dimension, bit 16 the narrow cells and bit 18 the minimal graph.
    // For kind 4 these fields together read 0x50006.
    EXPECT_EQ(header & 0xffff, 6u);
    // Bounds as small as the ones above fit into 16 bits, which the narrow form needs.
    EXPECT_EQ((header >> 16) & 1, kind == 2 || kind == 4 ? 1u : 0u) << "16-bit cells";
    EXPECT_EQ((header >> 18) & 1, kind >= 3 ? 1u : 0u) << "minimal-graph layout";
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ZoneStorageTest, ::testing::ValuesIn(kZoneKinds), kindName);

TEST(ZoneStorageKinds, FactoryAndNamesFallBackToTheCopyWithoutDiagonal) {
    zones::DataAllocator memory;
    struct Case {
        int kind;
        const char* name;
        bool simple;
        bool minimal;
    };
    // The last two rows lie just outside and well outside the range 0 to 4; name and type must
    // both fall back to kind 1, so that the two functions never disagree.
    const Case cases[] = {
        {0, "Simple DBM copy", true, false},
        {1, "DBM copy without diagonal", false, false},
        {2, "DBM copy on int16 without diagonal", false, false},
        {3, "DBM minimal graph reduction", false, true},
        {4, "DBM minimal graph reduction on int16", false, true},
        {-1, "DBM copy without diagonal", false, false},
        {9, "DBM copy without diagonal", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(zoneStorageName(c.kind), c.name);
        const auto made = makeZoneStorage(&memory, false, c.kind);
        EXPECT_EQ(dynamic_cast<SimpleDBMStorage*>(made.get()) != nullptr, c.simple);
        // Kinds 3 and 4 pass this cast as well as the next one: a minimal-graph storage is also a
        // DBMStorage, so only the last check separates it from the plain copies.
        EXPECT_EQ(dynamic_cast<DBMStorage*>(made.get()) != nullptr, !c.simple);
        EXPECT_EQ(dynamic_cast<MinDBMStorage*>(made.get()) != nullptr, c.minimal);
    }
}

}  // namespace
}  // namespace storage::test
