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
//   form of every bound fits in a word, and so does the sum of any two of
//   them. Extrapolation arrays may also hold the markers kNoConstant and
//   kNoLimit. Values outside the range must be refused where they enter the
//   system; inside the library the range is a precondition.
//
// What the library promises in return: every bound it derives (closures,
// constraining, intersection, relaxing, resets, the closure after an
// extrapolation, federation cuts, decoding) is exact. Sums are formed so
// that none can wrap, and when a sum leaves the word the matrix is closed
// again in 64-bit arithmetic. A zone whose exact closed form still has a
// finite bound outside kMinFinite..kMaxFinite cannot be held in words: the
// operation throws BoundOverflow (zones/BoundOverflow.h) and never returns a
// loosened zone in its place. Emptiness answers are exact either way.
//
// Constants in range do not keep zones in range: a chain of three bounds near
// kMaxConstant already sums past the word, and delays and resets let the
// bounds between clocks grow without end unless an extrapolation cuts them
// back at the model's constants.

#include <cstdint>

#include "zones/BoundOverflow.h"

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

// The exact sum of two finite bounds, in 64 bits, where no chain of bounds
// the library forms can overflow; either may already be such a wide sum.
// Strict when either is.
constexpr int64_t wideBoundSum64(int64_t a, int64_t b) { return a + b - ((a | b) & 1); }
constexpr int64_t wideBoundSum(raw_t a, raw_t b) { return wideBoundSum64(a, b); }

// wideBoundSum in wrap-around words, for loops over rows that know their
// finite sums fit a word: no branch, no widening. A sum with infinity wraps;
// the caller masks or skips it.
constexpr raw_t wordBoundSum(uint32_t a, uint32_t b) { return static_cast<raw_t>(a + b - ((a | b) & 1)); }

// True when a finite bound computed in 64 bits can be stored in a word.
constexpr bool boundFitsWord(int64_t bound) { return bound >= kMinFinite && bound <= kMaxFinite; }

// A finite bound computed in 64 bits, as a word; throws BoundOverflow when it
// does not fit.
inline raw_t boundInWord(int64_t bound) {
    if (!boundFitsWord(bound)) throwBoundOverflow();
    return static_cast<raw_t>(bound);
}

// The bound of a path through two edges of finite bounds a and b: strict
// when either is strict. Throws BoundOverflow when it does not fit a word.
inline raw_t boundSum(raw_t a, raw_t b) { return boundInWord(wideBoundSum(a, b)); }

// boundSum extended to infinite operands: infinity when either is.
inline raw_t pathBound(raw_t a, raw_t b) {
    return boundIsFinite(a) && boundIsFinite(b) ? boundSum(a, b) : kInfinity;
}

}  // namespace zones
