#pragma once

// A zone held in 64-bit bounds, for the places that must cut a zone whose
// exact form leaves the word: a client's state sits anywhere up to the top of
// the range, and cutting it by a difference constraint (x_i >= 2^30 - 2, then
// x_j - x_i >= 2) asks for a bound past it; a question about a state late in
// the range is asked of it loosened, and its answer cut back to the exact
// state. The cut is made here, exactly, and the zone comes back to words only
// loosened above a constant (see abstractAbove), where every bound fits, or
// as it is where it fits (see write).

#include <cstdint>
#include <vector>

#include "zones/Bound.h"

namespace zones {

class WideZone {
public:
    // No bound: above every finite bound a zone here can hold, which are sums
    // of at most dim word bounds.
    static constexpr int64_t kNone = INT64_MAX;

    // A copy of the matrix `dbm` of dimension `dim`. constrain and
    // abstractAbove need it closed and not empty: a matrix that is not (as a
    // closure that left the word leaves one, see BoundOverflow) is closed
    // first.
    WideZone(const raw_t* dbm, int dim);

    // Closes the matrix exactly, whatever the sums. False when it holds no
    // valuation; the matrix is then no zone to go on with.
    bool close();

    int dimension() const { return dim_; }

    // The bound of x_i - x_j in the encoding of raw_t (2c + 1 for <= c, 2c for
    // < c), or kNone.
    int64_t at(int i, int j) const { return bounds_[static_cast<size_t>(i) * static_cast<size_t>(dim_) + static_cast<size_t>(j)]; }

    // Adds x_i - x_j bounded by `bound` and restores closure, exactly,
    // whatever the sums. A bound no tighter than the present one changes
    // nothing. False when the zone becomes empty; the matrix is then no zone
    // to go on with.
    bool constrain(int i, int j, raw_t bound);

    // Writes into `dbm` (dimension() squared words) this zone with every
    // bound beyond -ceiling..ceiling loosened, as dbmExtrapolateMax does with
    // `ceiling` for every clock: a bound above it dropped, one below -ceiling
    // made (< -ceiling); then closes it. Every bound within the range is kept,
    // so the result lies on the same side as this zone of every constraint
    // whose constant is within it. `ceiling` must be in 0..kMaxConstant.
    // Throws BoundOverflow when the closure of what is kept leaves the word.
    void abstractAbove(int32_t ceiling, raw_t* dbm) const;

    // Cuts this zone by every finite bound of the closed matrix `dbm` of the
    // same dimension, exactly: their intersection. False when it is empty;
    // the matrix is then no zone to go on with.
    bool intersect(const raw_t* dbm);

    // Writes this zone into `dbm` (dimension() squared words) as it is.
    // Throws BoundOverflow when a finite bound lies outside the word
    // (kMinFinite..kMaxFinite), with `dbm` half written.
    void write(raw_t* dbm) const;

    // Forgets everything about x_k but x_k >= 0. Keeps the zone closed.
    void freeClock(int k);

    // Lets time pass: every clock's upper bound dropped, the differences
    // and lower bounds kept. Keeps the zone closed.
    void delay();

    // Writes into `dbm` (dimension() squared words) a closed zone that holds
    // this one and only valuations that compare with every constant in
    // 0..ceiling, clock by clock, as one of this zone's do, for a question
    // that compares no clock differences. Unlike abstractAbove, it never
    // needs a bound the word cannot hold where this zone's upper bounds fit
    // in it, however far below the word its lower bounds lie.
    //
    // It loosens as the diagonal-free abstraction above `ceiling` does (every
    // bound on a clock whose least value passes the ceiling dropped, and
    // every upper bound past it; a lower bound past it made (> ceiling)),
    // which adds only such valuations. Its closure keeps every lower bound
    // at (< -ceiling) or above, but may derive an upper bound past the word
    // from a chain of kept ones; such a bound is replaced by this zone's own
    // (or (<= ceiling) where that is looser), which lies between the two,
    // and the matrix is closed again. Throws BoundOverflow only where this
    // zone's own bound is past the word too (a finite upper bound beyond
    // kMaxFinite, which a cut in 64 bits can make of a state whose clocks
    // run ahead of one it bounds). `ceiling` must be in 0..kMaxConstant.
    void loosenAboveDiagonalFree(int32_t ceiling, raw_t* dbm) const;

private:
    int dim_;
    std::vector<int64_t> bounds_;
};

// True when adding x_i - x_j bounded by `bound` to the closed, non-empty
// matrix `dbm` certainly gives a zone the word holds, so that dbmConstrain
// cannot overflow; false where it may. One pass over column i and row j:
// every bound the closure derives is a finite bound of column i plus
// `bound` plus a finite bound of row j, so it lies between the sum of the
// lowest of each and the sum of the highest.
bool dbmConstraintStaysInWord(const raw_t* dbm, int dim, int i, int j, raw_t bound);

}  // namespace zones
