#pragma once

// The chained hash table under both storages: a bucket array of record
// chains, each record at the head of bucket hash & mask when it is linked.
//
// A record type provides
// - `next` (Record*): the following record of its chain;
// - `hash` (uint32_t): the full hash the record was linked under, written
//   before `link` and left alone while the record is linked.
// Since every record keeps its whole hash, doubling splits any chain, and a
// table may start as small as one bucket (storage/TableStart.h).
//
// The table doubles when it holds more records than buckets (more than half
// as many with grow-early), up to 2^26 buckets. Records belong to the caller;
// the table owns the bucket array only.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/Bug.h"
#include "storage/TableStart.h"
#include "zones/Buckets.h"

namespace storage {

template <class Record>
class RecordTable {
public:
    static constexpr uint32_t kLargestMask = (uint32_t{1} << 26) - 1;

    // `buckets` is a power of two up to 2^26; anything else is a Bug.
    RecordTable(bool growEarly, uint32_t buckets) : growEarly_(growEarly) {
        if (!std::has_single_bit(buckets) || buckets - 1 > kLargestMask)
            throw base::Bug("RecordTable starting with %u buckets", buckets);
        mask_ = buckets - 1;
        mayGrow_ = mask_ < kLargestMask;
        buckets_ = zones::newBucketArray<Record>(buckets);
    }
    ~RecordTable() { zones::deleteBucketArray(buckets_); }
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    // The first record of the chain of `hash`; null when the chain is empty.
    Record* chain(uint32_t hash) const { return buckets_[hash & mask_]; }

    // Puts `record` (its hash already written) at the head of its chain and
    // counts it; may double the table. Throws std::bad_alloc when the grown
    // array cannot be had; the record is linked all the same.
    void link(Record* record) {
        Record*& slot = buckets_[record->hash & mask_];
        record->next = slot;
        slot = record;
        ++count_;
        if (mayGrow_ && count_ > (growEarly_ ? mask_ >> 1 : mask_)) grow();
    }

    // Takes a linked record out of its chain and uncounts it. The chain is
    // walked from its head: chains stay about one record long, and a record
    // spares the word a back link would take. A record that is not linked
    // is a Bug.
    void unlink(Record* record) {
        Record** link = &buckets_[record->hash & mask_];
        while (*link != record) {
            if (*link == nullptr) throw base::Bug("RecordTable::unlink of a record not in the table");
            link = &(*link)->next;
        }
        *link = record->next;
        --count_;
    }

    // Empties every chain; the records are left to their owner.
    void clear() {
        std::fill(buckets_, buckets_ + mask_ + 1, nullptr);
        count_ = 0;
    }

    uint32_t count() const { return count_; }
    uint32_t mask() const { return mask_; }
    // Bytes of the bucket array.
    std::size_t bucketBytes() const { return (std::size_t{mask_} + 1) * sizeof(Record*); }

private:
    void grow() {
        zones::rehashBuckets(buckets_, mask_);
        mayGrow_ = mask_ < kLargestMask;
    }

    Record** buckets_ = nullptr;
    uint32_t count_ = 0;
    uint32_t mask_ = 0;
    bool growEarly_;
    bool mayGrow_ = true;
};

}  // namespace storage
