#pragma once

// The table, reference counts and exact flag shared by the zone storages.
//
// A record, in the words of the allocator: the `next` pointer of its chain,
// the full hash, the reference count (which stays at 0xffff once it gets
// there), then the stored zone from word kDataWord on. A handle is the
// address of the first data word.

#include <cstddef>
#include <cstdint>

#include "storage/RecordTable.h"
#include "storage/ZoneStorage.h"

namespace storage {

class AbstractZoneStorage : public ZoneStorage {
public:
    AbstractZoneStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start);

    void setProperty(const char* key, const void* value) override;
    void release(handle_t handle) override;
    void clear() override;
    bool isExact() const override { return exact_; }
    std::size_t bytesInUse() const override { return recordWords_ * sizeof(int32_t) + table_.bucketBytes(); }

    // For statistics and tests: zones stored, and the mask of the table
    // (buckets - 1).
    uint32_t recordCount() const { return table_.count(); }
    uint32_t tableMask() const { return table_.mask(); }

protected:
    struct Record {
        Record* next;
        uint32_t hash;
        uint32_t references;
        // The stored zone follows.
    };
    // Words before the stored zone: encoders leave them to the record.
    static constexpr std::size_t kDataWord = sizeof(Record) / sizeof(int32_t);
    static_assert(sizeof(Record) % sizeof(int32_t) == 0, "the stored zone starts on a word");

    static const int32_t* dataOf(handle_t handle) { return reinterpret_cast<const int32_t*>(handle); }

    // The handle of the stored zone of `hash` for which matches(data) holds,
    // with one reference more; 0 when there is none.
    template <class Matches>
    handle_t findReferenced(uint32_t hash, Matches&& matches) {
        for (Record* record = table_.chain(hash); record != nullptr; record = record->next) {
            if (record->hash != hash || !matches(dataOf(handleOf(record)))) continue;
            if (record->references != kPermanentCount) ++record->references;
            return handleOf(record);
        }
        return kNullHandle;
    }

    // Links the record in `block`, whose zone is written from word
    // kDataWord on, with one reference; returns its handle.
    handle_t insert(int32_t* block, uint32_t hash);

    // Words of the stored zone at `data`, as allocated.
    virtual std::size_t dataWords(const int32_t* data) const = 0;

    zones::DataAllocator* allocator_;

private:
    static constexpr uint32_t kPermanentCount = 0xffff;

    static handle_t handleOf(Record* record) {
        return reinterpret_cast<handle_t>(reinterpret_cast<int32_t*>(record) + kDataWord);
    }
    static Record* recordOf(handle_t handle) {
        return reinterpret_cast<Record*>(reinterpret_cast<int32_t*>(handle) - kDataWord);
    }

    RecordTable<Record> table_;
    // Words of the records linked in the table.
    std::size_t recordWords_ = 0;
    bool exact_ = true;
};

}  // namespace storage
