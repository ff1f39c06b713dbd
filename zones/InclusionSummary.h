#pragma once

// A 64-bit summary of a closed zone that inclusion preserves, so that a set
// of zones can rule out most pairs of a relation test with two word
// operations before it reads either zone.
//
// Each off-diagonal entry (i, j) of the matrix sets bit (i * dim + j) mod 64
// when its bound is at or below the entry's threshold: x_i <= x_j for two
// model clocks, an upper bound at all for column 0, x_j > 0 for row 0. A
// zone inside another has every bound at or below the other's, so it has
// every bit the other has. Up to kSummaryExactDimension every entry has a
// bit of its own; larger zones share bits, which keeps the summary sound
// but lets more pairs through, until from about kSummaryUsefulDimension on
// nearly every pair passes.

#include <cstdint>

#include "zones/Dbm.h"

namespace zones {

inline constexpr int kSummaryExactDimension = 8;
inline constexpr int kSummaryUsefulDimension = 16;

// The summary of a closed, non-empty matrix.
uint64_t dbmInclusionSummary(const raw_t* dbm, int dim);

// False when the zone summarised by `inner` cannot lie in (or equal) the
// zone summarised by `outer`.
constexpr bool summaryAllowsInclusion(uint64_t inner, uint64_t outer) { return (outer & ~inner) == 0; }

}  // namespace zones
