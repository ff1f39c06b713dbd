/*
 * Read-only queries on zones, answered by scanning matrix entries without closing or changing
 * anything. A scan stops at the first entry that settles the answer. Comparing two matrices entry
 * by entry decides containment only because both are closed.
 */
#include "zones/Dbm.h"

namespace zones {

bool dbmIsInit(const raw_t* dbm, int dim) {
    for (int i = 0; i < dim; ++i) {
        const raw_t* row = dbm + i * dim;
        const raw_t offDiagonal = i == 0 ? kLeZero : kInfinity;
        for (int j = 0; j < dim; ++j)
            if (row[j] != (j == i ? kLeZero : offDiagonal)) return false;
    }
    return true;
}

bool dbmIsUnbounded(const raw_t* dbm, int dim) {
    for (int i = 1; i < dim; ++i)
        if (boundIsFinite(dbm[i * dim])) return false;
    return true;
}

namespace {

// True when a[n] <= b[n] for every n in begin..end-1.
inline bool entriesAtMost(const raw_t* a, const raw_t* b, int begin, int end) {
    for (int n = begin; n < end; ++n)
        if (a[n] > b[n]) return false;
    return true;
}

}  // namespace

relation_t dbmRelation(const raw_t* dbm, const raw_t* other, int dim) {
    if (dim <= 1 || dbm == other) return Equal;
    const int end = dim * dim - 1;
    int n = 1;
    while (n < end && dbm[n] == other[n]) ++n;
    if (n == end) return Equal;
    // Entries 1 to n - 1 are equal, so the first difference leaves one containment possible and
    // the rest must agree with it. With 5, 7 in dbm and 3, 9 in other, 3 < 5 leaves Superset, then
    // 9 > 7 makes it Different.
    if (other[n] < dbm[n]) return entriesAtMost(other, dbm, n + 1, end) ? Superset : Different;
    return entriesAtMost(dbm, other, n + 1, end) ? Subset : Different;
}

bool dbmHaveIntersection(const raw_t* dbm, const raw_t* other, int dim) {
    for (int i = 1; i < dim; ++i) {
        for (int j = 0; j < i; ++j) {
            const raw_t ownIJ = dbm[i * dim + j];
            const raw_t otherIJ = other[i * dim + j];
            // Opposite bounds are paired across the matrices only, since a closed non-empty matrix
            // cannot contradict itself.
            if (boundIsFinite(ownIJ) && boundsContradict(ownIJ, other[j * dim + i])) return false;
            if (boundIsFinite(otherIJ) && boundsContradict(otherIJ, dbm[j * dim + i])) return false;
        }
    }
    return true;
}

}  // namespace zones
