// Operations that move or widen a zone: delay, time predecessors, reset,
// freeing a clock, convex hull and relaxation.

#include "zones/Dbm.h"

namespace zones {

void dbmInit(raw_t* dbm, int dim) {
    for (int i = 0; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        const raw_t offDiagonal = i == 0 ? kLeZero : kInfinity;
        for (int j = 0; j < dim; ++j) row[j] = offDiagonal;
        row[i] = kLeZero;
    }
}

void dbmUp(raw_t* dbm, int dim) {
    for (int i = 1; i < dim; ++i) dbm[i * dim] = kInfinity;
}

void dbmDown(raw_t* dbm, int dim, int first) {
    for (int k = first; k < dim; ++k) {
        // A lower bound of exactly (<= 0) is already the weakest possible.
        if (dbm[k] > kLtZero) continue;
        raw_t lowest = kLeZero;
        for (int i = 1; i < dim; ++i)
            if (dbm[i * dim + k] < lowest) lowest = dbm[i * dim + k];
        dbm[k] = lowest;
    }
}

void dbmFreeClock(raw_t* dbm, int dim, int k) {
    raw_t* rowK = dbm + k * dim;
    for (int i = 0; i < dim; ++i) {
        if (i == k) continue;
        rowK[i] = kInfinity;
        dbm[i * dim + k] = dbm[i * dim];  // x_i - x_k as x_i - 0, since x_k >= 0
    }
}

void dbmResetClock(raw_t* dbm, int dim, int k, int32_t value) {
    raw_t* rowK = dbm + k * dim;
    rowK[0] = nonStrictBound(value);
    dbm[k] = nonStrictBound(-value);
    for (int i = 1; i < dim; ++i) {
        rowK[i] = pathBound(rowK[0], dbm[i]);
        dbm[i * dim + k] = pathBound(dbm[i * dim], dbm[k]);
    }
}

void dbmConvexHull(raw_t* dbm, const raw_t* other, int dim) {
    if (dim < 2) return;
    const int last = dim * dim - 1;
    for (int n = 1; n < last; ++n)
        if (other[n] > dbm[n]) dbm[n] = other[n];
}

void dbmRelax(raw_t* dbm, int dim, int k) {
    for (int i = 0; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        const raw_t bound = row[k];
        if (!boundIsFinite(bound) || !boundIsStrict(bound)) continue;
        const raw_t relaxed = bound | 1;
        row[k] = relaxed;
        // A path through another clock, whose last edge is relaxed as well,
        // may still force the strict bound.
        for (int j = 0; j < dim; ++j) {
            const raw_t toJ = row[j];
            const raw_t fromJ = dbm[j * dim + k];
            if (!boundIsFinite(toJ) || !boundIsFinite(fromJ)) continue;
            const int64_t viaJ = wideBoundSum(toJ, fromJ | 1);
            if (viaJ < relaxed) {
                row[k] = boundInWord(viaJ);
                break;
            }
        }
    }
}

}  // namespace zones
