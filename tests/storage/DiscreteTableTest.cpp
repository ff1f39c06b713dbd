// The hash table under the integer-vector storages: doubling from either
// start, long chains and clearing.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/CompressIntStorage.h"
#include "storage/CopyIntStorage.h"
#include "zones/DataAllocator.h"
#include "zones/Hash.h"

namespace storage {
namespace {

using Vector = std::vector<int32_t>;

// Vector k of a family of distinct vectors too wide to live in a handle.
Vector distinctVector(uint32_t k) {
    return {static_cast<int32_t>(k + (1u << 24)), 5, static_cast<int32_t>(k * 3)};
}

uint32_t hashOf(const Vector& v) {
    return zones::hashWords(reinterpret_cast<const uint32_t*>(v.data()), static_cast<uint32_t>(v.size()), 0);
}

struct GrowthCase {
    bool compressing;
    bool growEarly;
    TableStart start;
    uint32_t maskAfter;  // buckets - 1 after 200,000 records
};

TEST(DiscreteTable, DoublesAndKeepsEveryHandle) {
    constexpr uint32_t kVectors = 200000;
    // Without grow-early the table doubles above 65535 and 131071 records,
    // with it above 32767, 65535 and 131071. From the small start it gets
    // there through a dozen more doublings, which split chains by the low
    // bits of the hash as well.
    const GrowthCase cases[] = {{false, false, TableStart::Large, 0x3ffff}, {false, true, TableStart::Large, 0x7ffff},
                                {true, false, TableStart::Large, 0x3ffff},  {true, true, TableStart::Large, 0x7ffff},
                                {false, true, TableStart::Small, 0x7ffff},  {true, false, TableStart::Small, 0x3ffff}};
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "compressing " << c.compressing << ", grow early " << c.growEarly
                                          << ", small start " << (c.start == TableStart::Small));
        zones::DataAllocator memory;
        CompressIntStorage compress(&memory, c.growEarly, c.start);
        CopyIntStorage copy(&memory, c.growEarly, c.start);
        CopyIntStorage& storage = c.compressing ? compress : copy;
        std::vector<handle_t> handles(kVectors);
        for (uint32_t k = 0; k < kVectors; ++k) {
            const Vector v = distinctVector(k);
            handles[k] = storage.saveSigned(v.data(), 3, hashOf(v));
        }
        EXPECT_EQ(storage.recordCount(), kVectors);
        EXPECT_EQ(storage.tableMask(), c.maskAfter);
        for (uint32_t k = 0; k < kVectors; ++k) {
            const Vector v = distinctVector(k);
            ASSERT_EQ(storage.saveSigned(v.data(), 3, hashOf(v)), handles[k]) << "vector " << k;
            Vector out(3);
            ASSERT_EQ(storage.restoreSigned(out.data(), handles[k]), 3);
            ASSERT_EQ(out, v) << "vector " << k;
        }
        EXPECT_EQ(storage.recordCount(), kVectors);
    }
}

// Every doubling from a small start must still find each record: the hashes
// here differ only in their lowest bits, the ones a doubling of a small
// table splits chains by.
TEST(DiscreteTable, GrowsFromASmallStartKeepingEveryRecordFindable) {
    constexpr uint32_t kVectors = 1000;
    for (const bool compressing : {false, true}) {
        SCOPED_TRACE(compressing ? "compress" : "copy");
        zones::DataAllocator memory;
        CompressIntStorage compress(&memory, false, TableStart::Small);
        CopyIntStorage copy(&memory, false, TableStart::Small);
        CopyIntStorage& storage = compressing ? compress : copy;
        EXPECT_EQ(storage.tableMask(), kSmallTableBuckets - 1);
        EXPECT_EQ(storage.bytesInUse(), kSmallTableBuckets * sizeof(void*)) << "an empty storage costs its buckets";
        std::vector<handle_t> handles;
        int doublings = 0;
        for (uint32_t k = 0; k < kVectors; ++k) {
            const uint32_t mask = storage.tableMask();
            const Vector v = distinctVector(k);
            handles.push_back(storage.saveSigned(v.data(), 3, k));
            if (storage.tableMask() == mask) continue;
            ASSERT_EQ(storage.tableMask(), 2 * mask + 1);
            ++doublings;
            for (uint32_t j = 0; j <= k; ++j) {
                const Vector w = distinctVector(j);
                ASSERT_EQ(storage.saveSigned(w.data(), 3, j), handles[j]) << "vector " << j << " after doubling to "
                                                                          << storage.tableMask() + 1;
            }
        }
        EXPECT_EQ(doublings, 6) << "16 buckets to 1024";
        EXPECT_EQ(storage.recordCount(), kVectors);
    }
}

TEST(DiscreteTable, OneChainForEveryVectorStillAnswersRight) {
    constexpr uint32_t kSameHash = 0x5a5a0000;
    constexpr uint32_t kVectors = 3000;
    for (const bool compressing : {false, true}) {
        for (const TableStart start : {TableStart::Large, TableStart::Small}) {
            SCOPED_TRACE(::testing::Message() << (compressing ? "compress" : "copy")
                                              << (start == TableStart::Small ? ", small start" : ""));
            zones::DataAllocator memory;
            CompressIntStorage compress(&memory, false, start);
            CopyIntStorage copy(&memory, false, start);
            CopyIntStorage& storage = compressing ? compress : copy;
            std::vector<handle_t> handles;
            for (uint32_t k = 0; k < kVectors; ++k) {
                // Lengths vary, so some records share a header and differ only
                // in their values.
                Vector v = distinctVector(k);
                v.resize(3 + k % 4, static_cast<int32_t>(k % 7));
                handles.push_back(storage.save(v.data(), static_cast<int>(v.size()), kSameHash));
            }
            EXPECT_EQ(storage.recordCount(), kVectors);
            for (uint32_t k = 0; k < kVectors; ++k) {
                Vector v = distinctVector(k);
                v.resize(3 + k % 4, static_cast<int32_t>(k % 7));
                const int n = static_cast<int>(v.size());
                ASSERT_EQ(storage.save(v.data(), n, kSameHash), handles[k]);
                ASSERT_TRUE(storage.equals(v.data(), n, handles[k]));
                if (k > 0) {
                    ASSERT_FALSE(storage.equals(v.data(), n, handles[k - 1]));
                }
                Vector out(v.size());
                storage.restore(out.data(), handles[k]);
                ASSERT_EQ(out, v);
            }
            EXPECT_EQ(storage.recordCount(), kVectors);
        }
    }
}

// A compressing and a copying storage over one allocator, with a vector too
// wide for a handle and one the compressing storage keeps in the handle.
class DiscreteTablePair : public ::testing::Test {
protected:
    zones::DataAllocator memory;
    CompressIntStorage compress{&memory, false};
    CopyIntStorage copy{&memory, false};
    const Vector wide = distinctVector(1);
    const Vector small{1, 2, 3};

    std::vector<CopyIntStorage*> both() { return {&compress, &copy}; }
};

TEST_F(DiscreteTablePair, ClearForgetsRecordsButNotInlineVectors) {
    for (CopyIntStorage* storage : both()) {
        const handle_t before = storage->save(wide.data(), 3, hashOf(wide));
        storage->save(small.data(), 3, hashOf(small));
        const uint32_t records = storage->recordCount();
        storage->clear();
        EXPECT_EQ(storage->recordCount(), 0u);
        const handle_t after = storage->save(wide.data(), 3, hashOf(wide));
        EXPECT_EQ(storage->recordCount(), 1u) << "the vector is stored anew";
        EXPECT_NE(after, before);
        Vector out(3);
        storage->restore(out.data(), after);
        EXPECT_EQ(out, wide);
        const handle_t smallAgain = storage->save(small.data(), 3, hashOf(small));
        EXPECT_EQ(storage->recordCount(), records);
        EXPECT_TRUE(storage->equals(small.data(), 3, smallAgain));
    }
}

// Records are counted once, when they are made; vectors held inline in
// their handle take no bytes; clear leaves the table alone counted.
TEST_F(DiscreteTablePair, BytesInUseCountRecordsAndTheTable) {
    // A copy record: the link, the hash and the header word, then the values.
    constexpr std::size_t kCopyRecordBytes = sizeof(void*) + 5 * sizeof(int32_t);
    for (CopyIntStorage* storage : both()) {
        const bool compressing = storage == &compress;
        SCOPED_TRACE(compressing ? "compress" : "copy");
        const std::size_t empty = storage->bytesInUse();
        EXPECT_EQ(empty, (storage->tableMask() + std::size_t{1}) * sizeof(void*));
        storage->save(wide.data(), 3, hashOf(wide));
        const std::size_t withWide = storage->bytesInUse();
        EXPECT_GT(withWide, empty);
        if (!compressing) {
            EXPECT_EQ(withWide, empty + kCopyRecordBytes);
        }
        storage->save(wide.data(), 3, hashOf(wide));
        EXPECT_EQ(storage->bytesInUse(), withWide) << "found, not stored again";
        storage->saveSigned(small.data(), 3, hashOf(small));
        EXPECT_EQ(storage->bytesInUse(), compressing ? withWide : withWide + kCopyRecordBytes);
        storage->clear();
        EXPECT_EQ(storage->bytesInUse(), empty);
    }
}

}  // namespace
}  // namespace storage
