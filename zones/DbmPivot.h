#pragma once

// The inner loops shared by the closures: internal to the zone library.

#include "zones/Bound.h"

namespace zones::detail {

// row[j] := min(row[j], viaPivot + pivotRow[j]) for every j, where viaPivot
// is the finite bound from the row's clock to the pivot, with the sum
// clamped as boundSum does. The two rows must be different rows.
//
// The sum is formed in 32-bit wrap-around arithmetic so that the loop
// vectorises; a sum can only leave the word when both operands have the
// sign of viaPivot, which splits the loop in two:
// - viaPivot >= 0: a wrapped sum of a non-negative b is negative and lies
//   above every entry, so it is skipped (this also covers b = infinity).
// - viaPivot < 0: infinity must be skipped explicitly, and a sum that
//   wrapped (non-negative from a negative b) or fell below kMinFinite is
//   stored as kMinFinite.
inline void tightenRowThrough(raw_t* __restrict row, const raw_t* __restrict pivotRow,
                              raw_t viaPivot, int dim) {
    const uint32_t a = static_cast<uint32_t>(viaPivot);
    const uint32_t aStrictBit = a & 1;
    if (viaPivot >= 0) {
        for (int j = 0; j < dim; ++j) {
            const raw_t b = pivotRow[j];
            const raw_t sum = static_cast<raw_t>(a + static_cast<uint32_t>(b) -
                                                 ((aStrictBit | static_cast<uint32_t>(b)) & 1));
            const bool wrapped = b >= 0 && sum < 0;
            const raw_t current = row[j];
            row[j] = !wrapped && sum < current ? sum : current;
        }
    } else {
        for (int j = 0; j < dim; ++j) {
            const raw_t b = pivotRow[j];
            const raw_t sum = static_cast<raw_t>(a + static_cast<uint32_t>(b) -
                                                 ((aStrictBit | static_cast<uint32_t>(b)) & 1));
            const bool tooSmall = (b < 0 && sum >= 0) || sum < kMinFinite;
            const raw_t candidate = tooSmall ? kMinFinite : sum;
            const raw_t current = row[j];
            row[j] = b < kInfinity && candidate < current ? candidate : current;
        }
    }
}

// One closure step through pivot k over every row but k's own. With
// testDiagonal, a row whose diagonal went below (<= 0) ends the step: the
// zone is marked empty and false returned.
template <bool testDiagonal>
inline bool closeThroughPivot(raw_t* dbm, int dim, int k) {
    const raw_t* pivotRow = dbm + k * dim;
    for (int i = 0; i < dim; ++i) {
        if (i == k) continue;
        raw_t* row = dbm + i * dim;
        const raw_t viaPivot = row[k];
        if (boundIsFinite(viaPivot)) tightenRowThrough(row, pivotRow, viaPivot, dim);
        if (testDiagonal && row[i] < kLeZero) {
            dbm[0] = kEmptyMark;
            return false;
        }
    }
    return true;
}

}  // namespace zones::detail
