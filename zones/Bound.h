#pragma once

// Clock bounds in one 32-bit word, and the limits of the zone library.
//
// A bound limits a clock difference x_i - x_j: (<= c) is stored as 2c + 1
// and (< c) as 2c, so comparing two bounds as signed integers orders them by
// tightness (the smaller is the tighter, and (< c) is tighter than (<= c)).
//
// Limits every user of the library must respect:
// - A zone has a dimension of 1 to kMaxDimension, the reference clock 0
//   included: at most 254 model clocks.
// - Every constant handed to the library (guard and invariant constants,
//   reset and assigned values, bounds read from a client, extrapolation
//   constants) lies in -kMaxConstant..kMaxConstant. Within that range the raw
//   form of every bound fits in a word and the sum of any two finite bounds
//   fits in 32 bits. Extrapolation arrays may also hold the markers
//   kNoConstant and kNoLimit. Values outside the range must be refused where
//   they enter the system; inside the library the range is a precondition.
// - Bounds derived by closing a matrix are exact as long as they stay within
//   kMinFinite..kMaxFinite. A derived sum above kMaxFinite is kept as
//   infinity and one below kMinFinite as kMinFinite: both only loosen the
//   zone, and only beyond what a word can hold.

#include <cstdint>

namespace zones {

using raw_t = int32_t;

inline constexpr int kMaxDimension = 255;
inline constexpr int32_t kMaxConstant = 536870911;  // 2^29 - 1

inline constexpr raw_t kInfinity = 0x7FFFFFFE;  // no bound: (< 1073741823)
inline constexpr raw_t kMaxFinite = 0x7FFFFFFD;
inline constexpr raw_t kMinFinite = 1 - kMaxFinite;
inline constexpr raw_t kLeZero = 1;  // (<= 0)
inline constexpr raw_t kLtZero = 0;  // (< 0)
// What the matrix functions write into entry (0,0) of a zone found empty.
inline constexpr raw_t kEmptyMark = -1;

// Markers of the extrapolation constant arrays: a clock compared with no
// constant at all, and a clock that must never be abstracted.
inline constexpr int32_t kNoConstant = -1073741823;  // 0xC0000001
inline constexpr int32_t kNoLimit = 0x3FFFFFFF;

// (< c) and (<= c); c must be in -kMaxConstant..kMaxConstant.
constexpr raw_t strictBound(int32_t c) { return 2 * c; }
constexpr raw_t nonStrictBound(int32_t c) { return 2 * c + 1; }

constexpr int32_t boundConstant(raw_t bound) { return bound >> 1; }
constexpr bool boundIsStrict(raw_t bound) { return (bound & 1) == 0; }
constexpr bool boundIsFinite(raw_t bound) { return bound <= kMaxFinite; }

// The bound of x_j - x_i that excludes what `bound` on x_i - x_j admits.
constexpr raw_t boundNegation(raw_t bound) { return 1 - bound; }

// True when x_i - x_j bounded by `bound` and x_j - x_i bounded by `opposite`
// admit no valuation (the cycle i, j, i is negative).
constexpr bool boundsContradict(raw_t bound, raw_t opposite) { return 1 - bound >= opposite; }

// True for infinity and for a bound whose constant is in range.
constexpr bool boundInRange(raw_t bound) {
    return bound == kInfinity ||
           (boundConstant(bound) >= -kMaxConstant && boundConstant(bound) <= kMaxConstant);
}

// The exact sum of two finite bounds, in 64 bits so that chains of bounds
// near the range limits cannot overflow. The inner closure loops reach the
// same clamped result in word arithmetic so that they vectorise.
constexpr int64_t wideBoundSum(raw_t a, raw_t b) {
    return int64_t{a} + int64_t{b} - ((a | b) & 1);
}

// A wide bound as stored: above kMaxFinite is infinity, below kMinFinite is
// kMinFinite.
constexpr raw_t clampedBound(int64_t bound) {
    if (bound > kMaxFinite) return kInfinity;
    if (bound < kMinFinite) return kMinFinite;
    return static_cast<raw_t>(bound);
}

// The bound of a path through two edges of finite bounds a and b: strict
// when either is strict. Every sum of two finite bounds in the zone code
// goes through here or through wideBoundSum.
constexpr raw_t boundSum(raw_t a, raw_t b) { return clampedBound(wideBoundSum(a, b)); }

// boundSum extended to infinite operands: infinity when either is.
constexpr raw_t pathBound(raw_t a, raw_t b) {
    return boundIsFinite(a) && boundIsFinite(b) ? boundSum(a, b) : kInfinity;
}

}  // namespace zones
