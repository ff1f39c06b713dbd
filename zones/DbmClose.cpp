#include "zones/ClockBits.h"
#include "zones/Dbm.h"
#include "zones/DbmPivot.h"

namespace zones {

using detail::closeThroughPivot;
using detail::tightenRowThrough;

bool dbmClose(raw_t* dbm, int dim) {
    for (int k = 0; k < dim; ++k)
        if (!closeThroughPivot<true>(dbm, dim, k)) return false;
    return true;
}

bool dbmCloseThrough(raw_t* dbm, int dim, int k) {
    return closeThroughPivot<true>(dbm, dim, k);
}

bool dbmCloseMarked(raw_t* dbm, int dim, const uint32_t* bits) {
    if (dim <= 1) return true;
    const int words = bitTableWords(dim);
    for (int w = 0; w < words; ++w) {
        for (uint32_t pending = bits[w]; pending != 0; pending &= pending - 1) {
            const int k = w * 32 + __builtin_ctz(pending);
            if (k >= dim) return true;
            if (!closeThroughPivot<true>(dbm, dim, k)) return false;
        }
    }
    return true;
}

void dbmCloseAfterChange(raw_t* dbm, int dim, int i, int j) {
    if (dim < 3 || i == j) return;
    const raw_t tightened = dbm[i * dim + j];
    const raw_t* rowJ = dbm + j * dim;
    // Paths that start with the new edge i -> j.
    tightenRowThrough(dbm + i * dim, rowJ, tightened, dim);
    // Paths r -> i -> j -> k. A row whose bound to j does not improve gains
    // nothing from the rest of the path either, since the matrix was closed.
    // Row j could only improve through a negative cycle, which the caller
    // has excluded.
    for (int r = 0; r < dim; ++r) {
        if (r == j) continue;
        raw_t* row = dbm + r * dim;
        const raw_t toI = row[i];
        if (!boundIsFinite(toI)) continue;
        const int64_t viaI = wideBoundSum(toI, tightened);
        if (viaI >= row[j]) continue;
        row[j] = clampedBound(viaI);
        tightenRowThrough(row, rowJ, row[j], dim);
    }
}

void dbmCloseLU(raw_t* dbm, int dim, const int32_t* lower, const int32_t* upper) {
    for (int k = 0; k < dim; ++k) {
        if (lower[k] == kNoConstant && upper[k] == kNoConstant) continue;
        closeThroughPivot<false>(dbm, dim, k);
    }
}

}  // namespace zones
