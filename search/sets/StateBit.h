#pragma once

#include <cstdint>
#include <vector>

#include "model/GlobalState.h"
#include "zones/Region.h"

namespace search {

// The hash that picks a state's bit in a bit-state table: the hash of the
// discrete part (hashDiscretePart, DiscreteHash.h), then hashWords of the
// zone matrix (dimension x dimension words) seeded with it. Meta values are
// not hashed. `scratch` holds the location words between calls,
// so that hashing allocates nothing once it has grown.
uint32_t stateBitHash(const model::GlobalState& state, std::vector<uint32_t>& scratch);
// The same hash for a state whose discrete part hashes to `discrete`
// (DiscreteHash::whole) and whose zone is `zone`.
uint32_t stateBitHash(uint32_t discrete, const zones::region& zone);

// A table of `bitCount` bits, all clear at first.
//
// The words come zero-filled from the system, so the pages of a large table
// (the searches use 2^27 bits, 16 MB) cost nothing until a bit on them is
// set; clearing a table that was written to hands its memory back and takes
// fresh zero-filled memory.
class BitTable {
public:
    // Throws Bug "Bit table size must be positive" unless bitCount > 0.
    explicit BitTable(int bitCount);
    ~BitTable();
    BitTable(const BitTable&) = delete;
    BitTable& operator=(const BitTable&) = delete;

    // The bit of a hash: the hash modulo the bit count, as unsigned (a mask
    // when the count is a power of two, with the same result).
    uint32_t indexOf(uint32_t hash) const { return mask_ != 0 ? hash & mask_ : hash % bitCount_; }
    bool test(uint32_t index) const { return (words_[index / 32] >> (index % 32)) & 1u; }
    void set(uint32_t index) {
        words_[index / 32] |= 1u << (index % 32);
        written_ = true;
    }
    void clear();
    int bitCount() const { return static_cast<int>(bitCount_); }
    size_t bytes() const { return wordCount() * sizeof(uint32_t); }

private:
    size_t wordCount() const { return (static_cast<size_t>(bitCount_) + 31) / 32; }
    static uint32_t* zeroedWords(size_t count);

    uint32_t bitCount_;
    // bitCount - 1 for a power of two above 1, else 0.
    uint32_t mask_ = 0;
    uint32_t* words_ = nullptr;
    bool written_ = false;
};

}  // namespace search
