#pragma once

// The 32-bit integer arithmetic of compiled model code. Values wrap around
// like two's-complement machine words, and no operand pair is undefined:
// every operation is computed on uint32_t and converted back, so that a guard
// over values a client sent can never overflow a signed int. The byte-code
// machine, the optimiser's constant folding and the compiler's range
// analysis all compute through these functions, so folded and unfolded code
// give the same results.

#include <cstdint>

namespace compiler {

namespace wrapping {

constexpr int32_t plus(int32_t left, int32_t right) {
    return static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(right));
}

constexpr int32_t minus(int32_t left, int32_t right) {
    return static_cast<int32_t>(static_cast<uint32_t>(left) - static_cast<uint32_t>(right));
}

constexpr int32_t mult(int32_t left, int32_t right) {
    return static_cast<int32_t>(static_cast<uint32_t>(left) * static_cast<uint32_t>(right));
}

// -INT32_MIN is INT32_MIN.
constexpr int32_t negate(int32_t value) {
    return static_cast<int32_t>(uint32_t{0} - static_cast<uint32_t>(value));
}

// Shifts by count modulo 32; the caller has refused negative counts.
// Bits shifted past bit 31 are lost, so 1 << 31 is INT32_MIN.
constexpr int32_t shiftLeft(int32_t value, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (static_cast<uint32_t>(count) & 31u));
}

// Shifts by count modulo 32, filling with the sign bit; the caller has
// refused negative counts.
constexpr int32_t shiftRight(int32_t value, int32_t count) {
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint32_t shift = static_cast<uint32_t>(count) & 31u;
    const uint32_t shifted = bits >> shift;
    // Ones where the sign bit was shifted out of sight: the top `shift` bits.
    const uint32_t signFill = (bits & 0x80000000u) && shift != 0 ? ~(~uint32_t{0} >> shift) : 0u;
    return static_cast<int32_t>(shifted | signFill);
}

// Quotient truncated toward zero; divisor != 0 (the caller raises the
// division error). INT32_MIN / -1 wraps to INT32_MIN instead of trapping.
constexpr int32_t divide(int32_t dividend, int32_t divisor) {
    return divisor == -1 ? negate(dividend) : dividend / divisor;
}

// Remainder with the sign of the dividend; divisor != 0. INT32_MIN % -1 is 0
// instead of trapping.
constexpr int32_t remainder(int32_t dividend, int32_t divisor) {
    return divisor == -1 ? 0 : dividend % divisor;
}

}  // namespace wrapping

}  // namespace compiler
