#pragma once

// Clock bit tables: one bit per clock, clock k at bit k mod 32 of word k / 32.
// They record which clocks a batch of constraints touched, so that the
// closure runs only through those clocks. Tables live on the stack, sized
// for the largest zone the library supports.

#include <cstdint>

#include "zones/Bound.h"

namespace zones {

inline constexpr int kBitTableWords = (kMaxDimension + 31) / 32;

constexpr int bitTableWords(int dim) { return (dim + 31) / 32; }

inline void setClockBit(uint32_t* bits, int clock) {
    bits[clock >> 5] |= uint32_t{1} << (clock & 31);
}

inline bool testClockBit(const uint32_t* bits, int clock) {
    return ((bits[clock >> 5] >> (clock & 31)) & 1) != 0;
}

}  // namespace zones
