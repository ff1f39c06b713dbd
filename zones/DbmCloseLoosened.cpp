// The closure after an extrapolation, which redoes only the bounds that the
// extrapolation loosened.
//
// Loosening the bounds of a closed matrix D gives D' >= D, entry by entry,
// so its closure E lies between: D <= E <= D'. Every bound that did not
// loosen (D'[i][j] = D[i][j]) therefore keeps its value in E, and only the
// loosened ones need paths:
// - a row of a loosened bound is closed through every pivot, the pivot
//   rows that did not loosen serving as they are (those that did are closed
//   in the same pass, as a full closure would);
// - a zero column z, infinite below row 0 but for its diagonal, is entered
//   by no path but from clock 0: E[i][z] = E[i][0] + D'[0][z] once column 0
//   is closed. Nor does a path need to pass through z, unless row 0 has
//   loosened bounds outside the zero columns: 0 -> z -> x is otherwise never
//   shorter than 0 -> x, whose bound D[0][x] <= D[0][z] + D[z][x] did not
//   loosen unless x is a zero column too, which z cannot reach;
// - a row that is all infinite off the diagonal is final, and no path
//   passes through its clock.
// The pivots are then the clocks of neither kind, and the closure costs a
// pass over a row per loosened row and pivot instead of one per row and
// pivot.

#include "zones/ClockBits.h"
#include "zones/Dbm.h"
#include "zones/DbmPivot.h"

namespace zones {

namespace {

// From this dimension on the zero columns are written in a pass along each
// row with a mask; below, one by one.
constexpr int kMaskedFromDimension = 24;

// The clocks whose bit is set in `bits` and clear in `unless` (null: in
// `bits`), ascending.
int listClocks(const uint32_t* bits, const uint32_t* unless, int dim, int* clocks) {
    int count = 0;
    const int words = bitTableWords(dim);
    for (int w = 0; w < words; ++w) {
        const uint32_t take = unless != nullptr ? bits[w] & ~unless[w] : bits[w];
        for (uint32_t pending = take; pending != 0; pending &= pending - 1) {
            const int clock = w * 32 + __builtin_ctz(pending);
            if (clock < dim) clocks[count++] = clock;
        }
    }
    return count;
}

}  // namespace

void dbmCloseLoosened(raw_t* dbm, int dim, const uint32_t* rows, const uint32_t* zeroColumns,
                      const uint32_t* freeRows) {
    if (dim < 2) return;
    const int words = bitTableWords(dim);
    uint32_t everyClock[kBitTableWords];
    uint32_t noPivot[kBitTableWords];
    // Paths 0 -> z -> x pass a zero column only when row 0 loosened
    // elsewhere.
    const bool rowZeroLoosened = testClockBit(rows, 0);
    for (int w = 0; w < words; ++w) {
        everyClock[w] = ~uint32_t{0};
        noPivot[w] = (rowZeroLoosened ? 0 : zeroColumns[w]) | freeRows[w];
    }
    int changed[kMaxDimension];
    const int changedCount = listClocks(rows, freeRows, dim, changed);
    if (changedCount > 0) {
        int pivots[kMaxDimension];
        const int pivotCount = listClocks(everyClock, noPivot, dim, pivots);
        for (int p = 0; p < pivotCount; ++p) {
            const int k = pivots[p];
            const raw_t* pivotRow = dbm + k * dim;
            detail::PivotRange range(pivotRow, dim);
            for (int r = 0; r < changedCount; ++r) {
                const int i = changed[r];
                if (i == k) continue;
                raw_t* row = dbm + i * dim;
                const raw_t viaPivot = row[k];
                if (!boundIsFinite(viaPivot)) continue;
                if (!range.admits(viaPivot)) {
                    // Sums past the word, near the end of the range: every
                    // bound the steps stored so far is that of a path, so
                    // the full closure in 64 bits still finds the zone's.
                    detail::closeWide(dbm, dim);
                    return;
                }
                detail::tightenRowThrough(row, pivotRow, viaPivot, dim);
            }
        }
    }
    // Column 0 is closed: the zero columns follow it in every row with an
    // upper bound, and stay infinite in the others.
    int zeros[kMaxDimension];
    const int zeroCount = listClocks(zeroColumns, nullptr, dim, zeros);
    if (zeroCount == 0) return;
    if (dim < kMaskedFromDimension) {
        for (int i = 1; i < dim; ++i) {
            raw_t* row = dbm + i * dim;
            const raw_t toZero = row[0];
            if (!boundIsFinite(toZero)) continue;
            for (int z = 0; z < zeroCount; ++z) {
                const int c = zeros[z];
                if (c != i) row[c] = boundSum(toZero, dbm[c]);
            }
        }
        return;
    }
    // Where the upper bound and the lower bounds of the zero columns all lie
    // within +-2^29 the sums fit the word, and a row takes one pass without
    // a branch.
    int32_t zeroMask[kMaxDimension] = {};
    uint32_t zeroMagnitude = 0;
    for (int z = 0; z < zeroCount; ++z) {
        const raw_t lowerBound = dbm[zeros[z]];
        zeroMask[zeros[z]] = -1;
        zeroMagnitude |= static_cast<uint32_t>(lowerBound ^ (lowerBound >> 31));
    }
    for (int i = 1; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        const raw_t toZero = row[0];
        if (!boundIsFinite(toZero)) continue;
        const raw_t diagonal = row[i];
        if (((static_cast<uint32_t>(toZero ^ (toZero >> 31)) | zeroMagnitude) >> 29) == 0) {
            const uint32_t a = static_cast<uint32_t>(toZero);
            for (int j = 0; j < dim; ++j) {
                const uint32_t b = static_cast<uint32_t>(dbm[j]);
                const raw_t sum = wordBoundSum(a, b);
                row[j] = (sum & zeroMask[j]) | (row[j] & ~zeroMask[j]);
            }
        } else {
            for (int z = 0; z < zeroCount; ++z) row[zeros[z]] = boundSum(toZero, dbm[zeros[z]]);
        }
        row[i] = diagonal;
    }
}

}  // namespace zones
