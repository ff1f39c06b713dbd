#pragma once

// The inner loops shared by the closures: internal to the zone library.

#include "zones/Bound.h"

namespace zones::detail {

// row[j] := min(row[j], viaPivot + pivotRow[j]) for every j, where viaPivot
// is the finite bound from the row's clock to the pivot. The two rows must
// be different rows. The sum is formed in 64 bits: one above kMaxFinite is
// never below an entry, so only the lower clamp remains on the store path.
inline void tightenRowThrough(raw_t* __restrict row, const raw_t* __restrict pivotRow,
                              raw_t viaPivot, int dim) {
    for (int j = 0; j < dim; ++j) {
        const raw_t b = pivotRow[j];
        if (!boundIsFinite(b)) continue;
        const int64_t sum = wideBoundSum(viaPivot, b);
        if (sum < row[j]) row[j] = sum < kMinFinite ? kMinFinite : static_cast<raw_t>(sum);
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
