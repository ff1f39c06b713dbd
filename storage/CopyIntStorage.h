#pragma once

// Integer vectors kept as plain copies.
//
// A record, in the words of the allocator: the `next` pointer of its chain,
// the full hash, the header word, the count when it does not fit the header,
// the values. Header: bits 0-15 the count when it is at most 0x7fff, else
// 0x8000 and the count in the following word; bits 16-31 are 0. A record
// handle is the address of the header word. The three families are
// one here: each stores exactly the values it is given.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/DiscreteStorage.h"
#include "storage/RecordTable.h"

namespace storage {

class CopyIntStorage : public DiscreteStorage {
public:
    CopyIntStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start = TableStart::Large);

    int restore(int32_t* out, handle_t handle) const override;
    handle_t save(const int32_t* values, int n, uint32_t hash) override;
    bool equals(const int32_t* values, int n, handle_t handle) const override;

    int restoreSigned(int32_t* out, handle_t handle) const override;
    handle_t saveSigned(const int32_t* values, int n, uint32_t hash) override;
    bool equalsSigned(const int32_t* values, int n, handle_t handle) const override;

    // The masked family of every class stores the selection as the signed
    // family of that class does.
    int restoreMasked(int32_t* out, int outLength, handle_t handle, const uint32_t* mask) const override;
    handle_t saveMasked(const int32_t* values, int n, const uint32_t* mask, int maskWords,
                        uint32_t hash) override;
    bool equalsMasked(const int32_t* values, int n, handle_t handle, const uint32_t* mask,
                      int maskWords) const override;

    void clear() override;
    int size(handle_t handle) const override;
    std::size_t bytesInUse() const override { return recordWords_ * sizeof(int32_t) + table_.bucketBytes(); }

    // For statistics and tests: records stored, and the mask of the table
    // (buckets - 1).
    uint32_t recordCount() const { return table_.count(); }
    uint32_t tableMask() const { return table_.mask(); }

protected:
    struct Record {
        Record* next;
        uint32_t hash;
        uint32_t header;
        // The count (when long) and the data follow the header word.
    };
    static constexpr std::size_t kHeaderWord = offsetof(Record, header) / sizeof(int32_t);

    // The header word of a record handle.
    static const uint32_t* headerOf(handle_t handle) { return reinterpret_cast<const uint32_t*>(handle); }

    // The record handle of `header` (count word `count` when `longCount`,
    // then `words` data words) under `hash`: an equal record found in the
    // chain, else a new one.
    handle_t findOrInsert(uint32_t header, bool longCount, uint32_t count, const uint32_t* data, std::size_t words,
                          uint32_t hash);

private:
    // The selected values of `values`, in `selection_`; returns their number
    // (the set bits over maskWords words).
    int select(const int32_t* values, int n, const uint32_t* mask, int maskWords) const;

    RecordTable<Record> table_;
    // Words of the records linked in the table.
    std::size_t recordWords_ = 0;
    // Selections of the masked family.
    mutable std::vector<int32_t> selection_;
};

}  // namespace storage
