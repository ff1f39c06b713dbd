#include <cassert>

#include "zones/ClockBits.h"
#include "zones/Dbm.h"

namespace zones {

namespace {

// Entries tightened by a batch of constraints: the closure afterwards is
// incremental for one entry and runs through the touched clocks for more.
struct ChangeSet {
    uint32_t bits[kBitTableWords] = {};
    int count = 0;
    int lastI = 0;
    int lastJ = 0;

    void record(int i, int j) {
        setClockBit(bits, i);
        setClockBit(bits, j);
        ++count;
        lastI = i;
        lastJ = j;
    }

    bool close(raw_t* dbm, int dim) const {
        if (count > 1) return dbmCloseMarked(dbm, dim, bits);
        if (count == 1) dbmCloseAfterChange(dbm, dim, lastI, lastJ);
        return true;
    }
};

// Stores `bound` in entry (i, j) when it is tighter. Answers false, with the
// empty mark, when the stored bound contradicts its opposite entry.
inline bool tightenEntry(raw_t* dbm, int dim, int i, int j, raw_t bound, ChangeSet& changes) {
    if (bound >= dbm[i * dim + j]) return true;
    dbm[i * dim + j] = bound;
    if (boundsContradict(bound, dbm[j * dim + i])) {
        dbm[0] = kEmptyMark;
        return false;
    }
    changes.record(i, j);
    return true;
}

// A value that contradicts a bound of its clock also marks the clock's
// diagonal entry.
inline bool markedEmptyAtValue(raw_t* dbm, int dim, int k) {
    dbm[0] = kEmptyMark;
    dbm[k * dim + k] = kEmptyMark;
    return false;
}

}  // namespace

bool dbmConstrain(raw_t* dbm, int dim, int i, int j, raw_t bound) {
    if (bound >= dbm[i * dim + j]) return true;
    dbm[i * dim + j] = bound;
    if (boundsContradict(bound, dbm[j * dim + i])) {
        dbm[0] = kEmptyMark;
        return false;
    }
    dbmCloseAfterChange(dbm, dim, i, j);
    return true;
}

bool dbmConstrainMany(raw_t* dbm, int dim, const constraint_t* constraints, int count) {
    assert(dim <= kMaxDimension);
    // Guards and invariants are mostly one constraint: that needs no change
    // set, only the incremental closure.
    if (count == 1) return dbmConstrain(dbm, dim, constraints[0].i, constraints[0].j, constraints[0].bound);
    ChangeSet changes;
    for (int n = 0; n < count; ++n) {
        const constraint_t& c = constraints[n];
        if (!tightenEntry(dbm, dim, c.i, c.j, c.bound, changes)) return false;
    }
    return changes.close(dbm, dim);
}

bool dbmConstrainMarked(raw_t* dbm, int dim, int i, int j, raw_t bound, uint32_t* bits) {
    if (bound >= dbm[i * dim + j]) return true;
    dbm[i * dim + j] = bound;
    if (boundsContradict(bound, dbm[j * dim + i])) return false;
    setClockBit(bits, i);
    setClockBit(bits, j);
    return true;
}

bool dbmConstrainToValue(raw_t* dbm, int dim, int k, int32_t value) {
    raw_t& upper = dbm[k * dim];  // x_k - x_0
    raw_t& lower = dbm[k];        // x_0 - x_k
    const raw_t newUpper = nonStrictBound(value);
    const raw_t newLower = nonStrictBound(-value);
    bool changed = false;
    if (newUpper < upper) {
        upper = newUpper;
        changed = true;
        if (boundsContradict(newUpper, lower)) return markedEmptyAtValue(dbm, dim, k);
    }
    if (newLower < lower) {
        lower = newLower;
        changed = true;
        if (boundsContradict(newLower, upper)) return markedEmptyAtValue(dbm, dim, k);
    }
    if (!changed) return true;
    return dbmCloseThrough(dbm, dim, 0) && dbmCloseThrough(dbm, dim, k);
}

bool dbmIntersect(raw_t* dbm, const raw_t* other, int dim) {
    assert(dim <= kMaxDimension);
    if (dim <= 1) return true;
    ChangeSet changes;
    for (int i = 0; i < dim; ++i)
        for (int k = 0; k < dim; ++k)
            if (!tightenEntry(dbm, dim, i, k, other[i * dim + k], changes)) return false;
    return changes.close(dbm, dim);
}

}  // namespace zones
