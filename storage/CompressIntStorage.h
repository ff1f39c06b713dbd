#pragma once

// Integer vectors packed into as few bits as they need, small ones inside
// the handle itself.
//
// The two lowest bits of a handle tell its form:
// - 00: handle 0 is the empty vector; any other is the address of the
//   header word of a record;
// - 01: n equal values, n in bits 2-30; all 0, or all -1 when bit 31 is set
//   (signed family only);
// - 10: inline values;
// - 11: inline differences (plain family only).
// Inline handles hold the vector in their low 32 bits: bits 2-3 a width
// code b (fields of w = 2^b bits), the count n in the 5 - b bits from bit 4,
// then n fields of w bits from bit 9 - b. A count of 0 means one single
// value in bits 6-31: unsigned up to 2^22 - 1 (plain family), or 26-bit two's
// complement (signed family). The largest counts written are 23, 12, 6 and 3
// for b = 0..3.
//
// A record: the `next` pointer, the full hash, the header word, the count
// when it exceeds 2047, then n fields of 2^d bits (storage/PackedFields.h).
// Header: bits 0-2 d, bit 3 the count in the following word, bit 4
// difference form, bits 5-15 the count when at most 2047, bits 16-31 0.
//
// The plain family chooses values or differences, whichever needs fewer
// bits; the signed family always stores values, sign-extending each field.

#include <cstdint>
#include <vector>

#include "storage/CopyIntStorage.h"

namespace storage {

class CompressIntStorage : public CopyIntStorage {
public:
    CompressIntStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start = TableStart::Large);

    int restore(int32_t* out, handle_t handle) const override;
    handle_t save(const int32_t* values, int n, uint32_t hash) override;
    bool equals(const int32_t* values, int n, handle_t handle) const override;

    int restoreSigned(int32_t* out, handle_t handle) const override;
    handle_t saveSigned(const int32_t* values, int n, uint32_t hash) override;
    bool equalsSigned(const int32_t* values, int n, handle_t handle) const override;

    int size(handle_t handle) const override;

private:
    // The record of n values in fields of 2^d bits, found or made.
    handle_t saveRecord(const int32_t* values, uint32_t n, uint32_t d, bool differences, uint32_t hash);

    // Fields of the record being saved.
    std::vector<uint32_t> packed_;
};

}  // namespace storage
