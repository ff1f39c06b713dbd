// Doubling the bucket arrays of chained hash tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zones/Buckets.h"

namespace zones {
namespace {

struct Single {
    Single* next;
    uint32_t hash;
};

const uint32_t kHashes[] = {6, 10, 2, 0, 4, 7, 3, 15, 11, 14, 1};

// A table of mask 3 holding one entry per hash, pushed at the front.
template <class Entry>
Entry** tableOf(std::vector<Entry>& entries) {
    Entry** buckets = newBucketArray<Entry>(4);
    for (Entry& entry : entries) {
        Entry*& slot = buckets[entry.hash & 3];
        entry.next = slot;
        slot = &entry;
    }
    return buckets;
}

template <class Entry>
std::vector<uint32_t> bucketHashes(Entry** buckets, uint32_t bucket) {
    std::vector<uint32_t> hashes;
    for (Entry* entry = buckets[bucket]; entry != nullptr; entry = entry->next) hashes.push_back(entry->hash);
    return hashes;
}

// The bucket in which the entry of `hash` lies; -1 when in none.
template <class Entry>
int bucketOf(Entry** buckets, uint32_t mask, uint32_t hash) {
    for (uint32_t bucket = 0; bucket <= mask; ++bucket)
        for (uint32_t found : bucketHashes(buckets, bucket))
            if (found == hash) return static_cast<int>(bucket);
    return -1;
}

// The table of kHashes, doubled from mask 3.
template <class Entry>
void expectDoubled(Entry** buckets, uint32_t mask) {
    ASSERT_EQ(mask, 7u);
    EXPECT_EQ(bucketOf(buckets, mask, 6), 6);
    EXPECT_EQ(bucketOf(buckets, mask, 10), 2);
    std::size_t found = 0;
    for (uint32_t bucket = 0; bucket <= mask; ++bucket) {
        for (uint32_t hash : bucketHashes(buckets, bucket)) {
            EXPECT_EQ(hash & mask, bucket) << hash;
            ++found;
        }
    }
    EXPECT_EQ(found, std::size(kHashes));
}

TEST(Buckets, DoublingSinglyLinkedMovesEntriesToTheirNewBucket) {
    std::vector<Single> entries;
    for (uint32_t hash : kHashes) entries.push_back({nullptr, hash});
    Single** buckets = tableOf(entries);
    uint32_t mask = 3;
    EXPECT_EQ(bucketOf(buckets, mask, 6), 2);
    EXPECT_EQ(bucketOf(buckets, mask, 10), 2);
    rehashBuckets(buckets, mask);
    expectDoubled(buckets, mask);
    deleteBucketArray(buckets);
}

// Small arrays come from the heap, large ones are mapped: both start empty,
// hold pointers at their ends, and go back whole.
TEST(Buckets, NewArraysAreEmptyOnEitherSideOfTheMappingSize) {
    for (uint32_t size : {1u, 4u, 8190u, 8192u, 65536u, 1u << 20}) {
        Single** buckets = newBucketArray<Single>(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buckets) % alignof(Single*), 0u);
        uint32_t used = 0;
        for (uint32_t i = 0; i < size; ++i) used += buckets[i] != nullptr ? 1 : 0;
        EXPECT_EQ(used, 0u) << size;
        Single entry{nullptr, 0};
        buckets[0] = &entry;
        buckets[size - 1] = &entry;
        deleteBucketArray(buckets);
    }
}

}  // namespace
}  // namespace zones
