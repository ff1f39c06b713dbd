#pragma once

// The closure of a zone of many clocks of which few take part: internal to
// the zone library.
//
// Zones of many clocks often leave most of them out of every path: their
// rows hold no finite bound off the diagonal (clocks that no guard reads
// until they are reset, after an extrapolation freed them or before a
// decoder's constraints reach them), and their columns follow column 0 (x_i
// - x_c <= x_i - 0 + D[0][c]). A closure of such a zone through its pivots
// touches only the rows and columns of the clocks that take part; the
// columns that follow column 0 are written from it at the end. The steps
// run on a compact copy of those rows and columns, where the full matrix
// would take a pass over every column for each row and pivot.

#include <cstdint>

#include "zones/Bound.h"

namespace zones::detail {

// Below this dimension the scans that find the clocks taking part cost more
// than they save: the closures and the minimal graph take the full matrix.
inline constexpr int kCompactFromDimension = 24;

// Closes the matrix through the pivots set in the clock bit table `pivots`,
// in ascending order, as closeThroughPivot<false, false> does pivot by pivot,
// with the same result, provided that:
// - pivot 0 is set;
// - every row of a clock that is not a pivot and has a finite bound off
//   the diagonal is closed like any other row (it is kept);
// - the sums of the closure stay in the word (closureStaysInWord or what
//   the caller knows of its bounds), and the zone is not empty.
// Returns false, with the matrix untouched, when the compact form would
// save little (most clocks take part) or not fit its stack buffer; the
// caller then closes the full matrix.
bool closeCompacted(raw_t* dbm, int dim, const uint32_t* pivots);

}  // namespace zones::detail
