#pragma once

#include <cstdint>
#include <vector>

#include "model/GlobalState.h"

namespace search {

// The hash that picks a state's bit in a bit-state table: hashWords of the
// location words (the ControlStateVector index of every process's location)
// with seed 0, then of the integer values, then of the zone matrix
// (dimension x dimension words), each seeded with the previous result. Meta
// values are not hashed. `scratch` holds the location words between calls,
// so that hashing allocates nothing once it has grown.
uint32_t stateBitHash(const GlobalState& state, std::vector<uint32_t>& scratch);

// A table of `bitCount` bits, all clear at first.
class BitTable {
public:
    // Throws Bug "Bit table size must be positive" unless bitCount > 0.
    explicit BitTable(int bitCount);

    // The bit of a hash: the hash modulo the bit count, as unsigned.
    uint32_t indexOf(uint32_t hash) const { return hash % bitCount_; }
    bool test(uint32_t index) const { return (words_[index / 32] >> (index % 32)) & 1u; }
    void set(uint32_t index) { words_[index / 32] |= 1u << (index % 32); }
    void clear();
    int bitCount() const { return static_cast<int>(bitCount_); }
    size_t bytes() const { return words_.size() * sizeof(uint32_t); }

private:
    uint32_t bitCount_;
    std::vector<uint32_t> words_;
};

}  // namespace search
