#pragma once

// The chained hash table under both storages: a bucket array of record
// chains, each record at the head of bucket hash & mask when it is linked.
//
// A record type provides
// - `next` (Record*): the following record of its chain;
// - `header` (uint32_t): a word whose bits 16-31 are bits 16-31 of the
//   record's hash; the table reads nothing else of the hash after linking;
// - optionally `back` (Record**): the address of the pointer that points
//   to the record (the bucket slot or the `next` of the record before it),
//   which lets `unlink` take a record out in constant time.
//
// The table starts with 65536 buckets and doubles when it holds more
// records than buckets (more than half as many with grow-early), up to 2^26
// buckets. Doubling splits bucket i into i and i + old size by the bit of
// the old size in the header: with at least 65536 buckets that bit lies in
// the stored half of the hash, so records need not keep their full hash.
// Records belong to the caller; the table owns the bucket array only.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zones/Buckets.h"

namespace storage {

template <class Record>
class RecordTable {
public:
    static constexpr uint32_t kInitialMask = 0xffff;
    static constexpr uint32_t kLargestMask = (uint32_t{1} << 26) - 1;
    static constexpr bool kLinked = requires(Record record) { record.back; };

    explicit RecordTable(bool growEarly)
        : buckets_(zones::newBucketArray<Record>(kInitialMask + 1)), growEarly_(growEarly) {}
    ~RecordTable() { zones::deleteBucketArray(buckets_); }
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    // The first record of the chain of `hash`; null when the chain is empty.
    Record* chain(uint32_t hash) const { return buckets_[hash & mask_]; }

    // Puts `record` (header already written) at the head of the chain of
    // `hash` and counts it; may double the table. Throws std::bad_alloc when
    // the grown array cannot be had; the record is linked all the same.
    void link(Record* record, uint32_t hash) {
        pushFront(buckets_[hash & mask_], record);
        ++count_;
        if (mayGrow_ && count_ > (growEarly_ ? mask_ >> 1 : mask_)) grow();
    }

    // Takes a linked record out of its chain and uncounts it.
    void unlink(Record* record)
        requires kLinked
    {
        *record->back = record->next;
        if (record->next != nullptr) record->next->back = record->back;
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
    static void pushFront(Record*& slot, Record* record) {
        record->next = slot;
        if constexpr (kLinked) {
            if (slot != nullptr) slot->back = &record->next;
            record->back = &slot;
        }
        slot = record;
    }

    void grow() {
        const uint32_t split = mask_ + 1;
        Record** grown = zones::newBucketArray<Record>(2 * split);
        for (uint32_t i = 0; i < split; ++i) {
            for (Record* record = buckets_[i]; record != nullptr;) {
                Record* following = record->next;
                pushFront(grown[(record->header & split) != 0 ? i + split : i], record);
                record = following;
            }
        }
        zones::deleteBucketArray(buckets_);
        buckets_ = grown;
        mask_ = 2 * mask_ + 1;
        mayGrow_ = mask_ < kLargestMask;
    }

    Record** buckets_;
    uint32_t count_ = 0;
    uint32_t mask_ = kInitialMask;
    bool growEarly_;
    bool mayGrow_ = true;
};

}  // namespace storage
