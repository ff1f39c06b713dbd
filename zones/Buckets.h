#pragma once

// Bucket arrays of the chained hash tables of stored vectors and zones: an
// array of mask + 1 entry pointers (a power of two), an entry lying in
// bucket hash & mask.
//
// Entry types are the tables' own; they need
// - `next` (Entry*): the following entry of the bucket, null at the end;
// - `hash` (uint32_t): the full hash of the entry.
// Bucket arrays are made by newBucketArray and released by
// deleteBucketArray. Nothing depends on the order within a bucket.
//
// A table meant for a whole search starts with tens of thousands of
// buckets: large arrays are therefore mapped zero-filled from the system, so
// that a page of buckets costs memory only once an entry lands in it. The
// small arrays of tables that start small come from the heap.

#include <cstddef>
#include <cstdint>

namespace zones {

// `bytes` zero bytes aligned for any pointer; from the system's zero pages
// when large. Throws std::bad_alloc.
void* allocateZeroedBlock(std::size_t bytes);
// Gives back a block of allocateZeroedBlock; nothing for null.
void freeZeroedBlock(void* block);

// An array of `size` null entry pointers. Throws std::bad_alloc.
template <class Entry>
Entry** newBucketArray(uint32_t size) {
    return static_cast<Entry**>(allocateZeroedBlock(std::size_t{size} * sizeof(Entry*)));
}

template <class Entry>
void deleteBucketArray(Entry** buckets) {
    freeZeroedBlock(buckets);
}

// Doubles a bucket array: each entry moves to the front of bucket
// hash & (2 * mask + 1), and mask becomes 2 * mask + 1.
template <class Entry>
void rehashBuckets(Entry**& buckets, uint32_t& mask) {
    const uint32_t grownMask = 2 * mask + 1;
    Entry** grown = newBucketArray<Entry>(grownMask + 1);
    for (uint32_t i = 0; i <= mask; ++i) {
        for (Entry* entry = buckets[i]; entry != nullptr;) {
            Entry* following = entry->next;
            Entry*& slot = grown[entry->hash & grownMask];
            entry->next = slot;
            slot = entry;
            entry = following;
        }
    }
    deleteBucketArray(buckets);
    buckets = grown;
    mask = grownMask;
}

}  // namespace zones
