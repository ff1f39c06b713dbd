#pragma once

// Difference bound matrices: zones as square matrices of clock bounds.
//
// A zone over n clocks is a matrix of dim = n + 1 bounds per row, row-major:
// entry (i, j), written D[i][j], is dbm[i * dim + j] and bounds x_i - x_j
// (see zones/Bound.h for the encoding and the limits). Clock 0 is the
// reference clock, always 0: row 0 holds the lower bounds of the clocks and
// column 0 their upper bounds.
//
// A matrix is closed when every entry is the tightest bound the others
// imply. A closed non-empty matrix has (<= 0) on the diagonal and
// D[0][j] <= (<= 0) (clocks are never negative). Where a function below
// requires a closed matrix it means closed and non-empty. A zone is empty
// when D[0][0] is below (<= 0); functions that find a zone empty write
// kEmptyMark there, as stated per function.
//
// Every function works in place on caller-owned memory and never checks the
// dimension: dim must be 1..kMaxDimension (the clock bit tables on the stack
// are sized for it). Constants must be in range. Functions over two matrices
// take both first, then their common dimension.
//
// Every bound a function derives is exact. The functions marked "may
// overflow" below throw BoundOverflow when the exact zone they would return
// has a bound no word can hold (see zones/Bound.h); when a closure's sums
// leave the word it closes the matrix in 64-bit arithmetic first, the only
// case in which anything here allocates.

#include <cstdint>

#include "zones/Bound.h"

namespace zones {

// How zone A relates to zone B.
enum relation_t : int32_t {
    Different = 0,  // neither contains the other
    Superset = 1,   // A contains B
    Subset = 2,     // A is contained in B
    Equal = 3,
};

// x_i - x_j bounded by `bound`.
struct constraint_t {
    int32_t i;
    int32_t j;
    raw_t bound;
};

// --- Construction and tests ---------------------------------------------

// All clocks >= 0 and unbounded: row 0 and the diagonal (<= 0), the rest
// infinity.
void dbmInit(raw_t* dbm, int dim);

// True when dbm equals what dbmInit produces.
bool dbmIsInit(const raw_t* dbm, int dim);

// True when no clock has an upper bound (always for dim < 2).
bool dbmIsUnbounded(const raw_t* dbm, int dim);

// --- Closures -------------------------------------------------------------

// Full closure. False, with the empty mark, when the zone is empty. May
// overflow.
bool dbmClose(raw_t* dbm, int dim);

// One closure step through clock k. False, with the empty mark, when it
// finds the zone empty. When a sum through k would leave the word the whole
// matrix is closed instead, which may overflow.
bool dbmCloseThrough(raw_t* dbm, int dim, int k);

// Closure through the clocks marked in `bits`, in ascending order: closes a
// closed matrix in which only entries between marked clocks were
// tightened. False, with the empty mark, when the zone is empty. May
// overflow.
bool dbmCloseMarked(raw_t* dbm, int dim, const uint32_t* bits);

// Restores closure after entry (i, j) of a closed matrix was tightened to a
// value that does not contradict D[j][i]. May overflow.
void dbmCloseAfterChange(raw_t* dbm, int dim, int i, int j);

// The closure used after an extrapolation, without emptiness test. Skips
// the pivots of clocks whose lower and upper constants are both kNoConstant:
// the extrapolations leave the rows of such clocks all infinite, so no path
// runs through them. May overflow.
void dbmCloseLU(raw_t* dbm, int dim, const int32_t* lower, const int32_t* upper);

// The closure after an extrapolation loosened some bounds of a closed
// matrix (clock bit tables, of bitTableWords(dim) words each):
// - `rows`: the rows with a loosened bound, outside the zero columns;
// - `zeroColumns`: columns made infinite below row 0 but on the diagonal,
//   whose row-0 bound may have loosened (never column 0);
// - `freeRows`: rows all infinite off the diagonal.
// Every bound outside these rows and columns must be as it was in the
// closed matrix. Closes only what the loosened bounds need: the rows of
// `rows`, through every clock that is in neither other table, and the zero
// columns, from column 0. May overflow.
void dbmCloseLoosened(raw_t* dbm, int dim, const uint32_t* rows, const uint32_t* zeroColumns,
                      const uint32_t* freeRows);

// --- Constraining -----------------------------------------------------------

// Adds x_i - x_j bounded by `bound` to a closed matrix and restores closure.
// A bound no tighter than the present one changes nothing. False, with the
// empty mark, when the zone becomes empty. May overflow.
bool dbmConstrain(raw_t* dbm, int dim, int i, int j, raw_t bound);

// Adds `count` constraints to a closed matrix and restores closure. False,
// with the empty mark, when the zone becomes empty. One constraint costs what
// dbmConstrain costs. May overflow.
bool dbmConstrainMany(raw_t* dbm, int dim, const constraint_t* constraints, int count);

// Adds one bound without closing and marks i and j in `bits` when it
// tightened the entry. False when the bound contradicts D[j][i]; the matrix
// is then not marked empty. A later dbmCloseMarked with the bits closes it.
bool dbmConstrainMarked(raw_t* dbm, int dim, int i, int j, raw_t bound, uint32_t* bits);

// Adds x_k = value to a closed matrix. False when the zone becomes empty,
// with the empty mark (also in D[k][k] when the value contradicts a bound
// of x_k directly). May overflow.
bool dbmConstrainToValue(raw_t* dbm, int dim, int k, int32_t value);

// dbm := dbm intersected with other, both closed. False, with the empty
// mark, when the intersection is empty. May overflow.
bool dbmIntersect(raw_t* dbm, const raw_t* other, int dim);

// --- Delay, reset and widening ----------------------------------------------

// Delay: removes the upper bounds of the clocks. Keeps a matrix closed.
void dbmUp(raw_t* dbm, int dim);

// Time predecessors of a closed matrix, for the clocks from `first` on
// (callers pass 1): every lower bound tighter than (<= 0) becomes the
// weakest one the other clocks imply. Keeps a matrix closed.
void dbmDown(raw_t* dbm, int dim, int first);

// Forgets everything about x_k except x_k >= 0. Keeps a matrix closed.
void dbmFreeClock(raw_t* dbm, int dim, int k);

// x_k := value. Keeps a matrix closed. May overflow (only for a value below
// 0 or a matrix that is not closed).
void dbmResetClock(raw_t* dbm, int dim, int k, int32_t value);

// dbm := entry-wise maximum of dbm and other, the smallest zone holding
// both; the diagonal corners (0,0) and (dim-1,dim-1) are not touched. Closed
// inputs give a closed result.
void dbmConvexHull(raw_t* dbm, const raw_t* other, int dim);

// Makes the strict bounds of column k non-strict where nothing tighter
// follows from the other entries; with k = 0, the strict upper bounds of
// the clocks. Keeps a matrix closed. May overflow.
void dbmRelax(raw_t* dbm, int dim, int k);

// --- Comparison -------------------------------------------------------------

// How dbm relates to other, both closed. Equal for dim <= 1 and for one
// address. Looks at every entry but the diagonal corners (0,0) and
// (dim-1,dim-1), so it is no emptiness test.
relation_t dbmRelation(const raw_t* dbm, const raw_t* other, int dim);

// False when the two closed matrices are certainly disjoint. Tests only
// pairs of opposite bounds, so true may come for disjoint zones of three or
// more clocks; callers rely on the false answer only.
bool dbmHaveIntersection(const raw_t* dbm, const raw_t* other, int dim);

// --- Extrapolation -------------------------------------------------------------
//
// Each widens a closed matrix to an abstraction bounded by per-clock
// constants (entry 0 is 0; kNoConstant for a clock compared with no
// constant, whose row becomes all infinite; kNoLimit for a clock never
// abstracted) and leaves it closed. The closure is skipped when nothing
// relevant changed, and the closure may overflow: a model's difference
// constraints can chain the kept bounds past the word.

// Classic maximal-constant extrapolation. The column of a clock with
// kNoConstant takes the values of column 0.
void dbmExtrapolateMax(raw_t* dbm, int dim, const int32_t* max);

// Maximal-constant extrapolation that also frees every clock that is
// certainly above its constant.
void dbmExtrapolateMaxPlus(raw_t* dbm, int dim, const int32_t* max);

// Extrapolation by separate lower and upper constants that also frees every
// clock certainly above its lower constant.
void dbmExtrapolateLowerUpperPlus(raw_t* dbm, int dim, const int32_t* lower,
                                  const int32_t* upper);

}  // namespace zones
