#pragma once

// The inner loops shared by the closures: internal to the zone library.
//
// A closure step adds the bound of a row's clock to the pivot, viaPivot, to
// every bound of the pivot's row. The loop that does it works in 32-bit
// words so that it vectorises, and must never form a sum that leaves the
// word. Either one pass over the matrix shows beforehand that no sum of the
// whole closure can (closureStaysInWord), or each row is tested before its
// loop runs (PivotRange). A step whose sums would leave the word stops and
// tells its caller, which closes the whole matrix again in 64-bit arithmetic
// (closeWide). Every bound stored before that point is the bound of a real
// path, so the matrix still describes the same zone.

#include <cstdint>

#include "zones/Bound.h"

namespace zones::detail {

// Which sums through a pivot fit a word. The common case costs one pass of
// word ORs over the pivot row and one compare per row: when every finite
// bound of the pivot row and the row's own bound to the pivot lie within
// +-2^29, no sum of two can reach past +-2^30. Other bounds, from constants
// above a quarter of kMaxConstant, get the exact test against the row's
// extremes, found once per pivot when first needed.
class PivotRange {
public:
    PivotRange(const raw_t* pivotRow, int dim) : pivotRow_(pivotRow), dim_(dim) { scan(); }

    // True when viaPivot, a bound or infinity or a sum in 64 bits, is a
    // finite bound that fits a word and its sum with every finite bound of
    // the pivot row fits one too.
    bool admits(int64_t viaPivot) {
        if (static_cast<uint64_t>(viaPivot + kSmall) < smallLimit_) return true;
        return boundFitsWord(viaPivot) && admitsExactly(viaPivot);
    }

private:
    static constexpr int64_t kSmall = int64_t{1} << 29;

    void scan() {
        uint32_t magnitude = 0;  // covers |b| of every finite b
        for (int j = 0; j < dim_; ++j) {
            const raw_t b = pivotRow_[j];
            const uint32_t m = static_cast<uint32_t>(b ^ (b >> 31));
            magnitude |= b < kInfinity ? m : 0;
        }
        smallLimit_ = magnitude < kSmall ? 2 * kSmall : 0;
    }

    [[gnu::noinline]] bool admitsExactly(int64_t viaPivot) {
        if (!extremesKnown_) {
            raw_t lowest = kInfinity;
            raw_t highest = INT32_MIN;  // no finite bound: every sum fits
            for (int j = 0; j < dim_; ++j) {
                const raw_t b = pivotRow_[j];
                if (b < lowest) lowest = b;
                if (b < kInfinity && b > highest) highest = b;
            }
            lowest_ = lowest;
            highest_ = highest;
            extremesKnown_ = true;
        }
        // The bound sum grows with either operand, so the extremes decide.
        // With lowest_ infinite there is no finite bound at all.
        return viaPivot + highest_ - ((viaPivot | highest_) & 1) <= kMaxFinite &&
               viaPivot + lowest_ - ((viaPivot | lowest_) & 1) >= kMinFinite;
    }

    const raw_t* pivotRow_;
    int dim_;
    uint64_t smallLimit_ = 0;
    bool extremesKnown_ = false;
    int64_t lowest_ = 0;
    int64_t highest_ = 0;
};

// row[j] := min(row[j], viaPivot + pivotRow[j]) for every finite pivotRow[j].
// The two rows must be different rows, and the range of the pivot row must
// admit viaPivot: the sums are then formed in wrap-around words without ever
// wrapping, and infinity, whose sum could wrap, is skipped.
inline void tightenRowThrough(raw_t* __restrict row, const raw_t* __restrict pivotRow,
                              raw_t viaPivot, int dim) {
    const uint32_t a = static_cast<uint32_t>(viaPivot);
    const uint32_t aLowBit = a & 1;
    for (int j = 0; j < dim; ++j) {
        const raw_t b = pivotRow[j];
        const raw_t sum = static_cast<raw_t>(a + static_cast<uint32_t>(b) -
                                             ((aLowBit | static_cast<uint32_t>(b)) & 1));
        const raw_t current = row[j];
        row[j] = b != kInfinity && sum < current ? sum : current;
    }
}

// tightenRowThrough over the listed columns only: for a pivot row with few
// finite bounds, whose other columns could not tighten anything. Same
// requirements.
inline void tightenRowAt(raw_t* __restrict row, const raw_t* __restrict pivotRow, raw_t viaPivot,
                         const int* columns, int count) {
    const uint32_t a = static_cast<uint32_t>(viaPivot);
    for (int n = 0; n < count; ++n) {
        const int j = columns[n];
        const uint32_t b = static_cast<uint32_t>(pivotRow[j]);
        const raw_t sum = wordBoundSum(a, b);
        if (sum < row[j]) row[j] = sum;
    }
}

enum class StepResult {
    Done,
    Empty,     // a diagonal went below (<= 0): the zone is marked empty
    LeftWord,  // some sum would leave the word: close in 64 bits instead
};

// One closure step through pivot k over every row but k's own. With
// testDiagonal, a row whose diagonal went below (<= 0) ends the step: the
// zone is marked empty. With checked, a row whose sums would leave the word
// ends it too, before that row is touched; without, the caller knows that
// none can (closureStaysInWord).
template <bool testDiagonal, bool checked = true>
inline StepResult closeThroughPivot(raw_t* dbm, int dim, int k) {
    const raw_t* pivotRow = dbm + k * dim;
    PivotRange range(pivotRow, checked ? dim : 0);  // scans nothing unless checked
    for (int i = 0; i < dim; ++i) {
        if (i == k) continue;
        raw_t* row = dbm + i * dim;
        const raw_t viaPivot = row[k];
        if (boundIsFinite(viaPivot)) {
            if (checked && !range.admits(viaPivot)) return StepResult::LeftWord;
            tightenRowThrough(row, pivotRow, viaPivot, dim);
        }
        if (testDiagonal && row[i] < kLeZero) {
            dbm[0] = kEmptyMark;
            return StepResult::Empty;
        }
    }
    return StepResult::Done;
}

// True when the finite bounds of a matrix, all of magnitude at most m, keep
// every sum that its full closure forms in the word. Until a negative cycle
// shows, every bound a closure holds is the bound of a path of at most
// dim - 1 edges, so each sum it forms is at most 2 (dim - 1) m, and a
// little for the strictness bits.
constexpr bool closureOfMagnitudeStaysInWord(int dim, int64_t magnitude) {
    return 2 * int64_t{dim - 1} * (magnitude + 2) < kMaxFinite;
}

// closureOfMagnitudeStaysInWord for the bounds of the matrix itself, so that
// the steps of its closure need no test of their own. One pass of word
// adds and ORs: the finite bounds lie in -2^p..2^p - 1 when their sums with
// 2^p, ORed, stay below 2^(p+1). Holds for every matrix of constants below
// about 2^29 / dim.
inline bool closureStaysInWord(const raw_t* dbm, int dim) {
    const int64_t largestSafe = (kMaxFinite - 1) / (2 * int64_t{dim > 1 ? dim - 1 : 1}) - 3;
    const int p = 63 - __builtin_clzll(static_cast<uint64_t>(largestSafe));  // 2^p <= largestSafe
    const uint32_t offset = uint32_t{1} << p;
    uint32_t shifted = 0;
    const int count = dim * dim;
    for (int n = 0; n < count; ++n) {
        const raw_t b = dbm[n];
        shifted |= b != kInfinity ? static_cast<uint32_t>(b) + offset : 0;
    }
    return shifted < 2 * offset;
}

// The full closure of a matrix in 64-bit arithmetic, for when the word-sized
// loops would leave the word. False, with the empty mark, when the zone is
// empty. Otherwise the closed bounds are written back, or BoundOverflow is
// thrown, with the matrix unchanged, when one of them does not fit a word.
// Allocates a scratch matrix: it runs only at the edge of the range.
[[gnu::cold]] bool closeWide(raw_t* dbm, int dim);

// The answer of a closure after its last step, or the wide closure's when a
// step left the word.
inline bool finishClosure(raw_t* dbm, int dim, StepResult result) {
    if (result == StepResult::LeftWord) return closeWide(dbm, dim);
    return result == StepResult::Done;
}

}  // namespace zones::detail
