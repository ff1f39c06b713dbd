#pragma once

// Local stand-in for a zone-library helper that is not in zones/ yet: the
// minimal graph of a closed matrix. It follows the zone library's definition
// so that results do not change when the real one replaces it; delete this
// file (and its .cpp) then.

#include <cstdint>

namespace pendingzones {

// Writes the bit matrix (bit i*dim + j) of the minimal graph of a closed,
// non-empty matrix of dimension dim into bits (ceil(dim*dim / 32) words) and
// returns the number of constraints in it.
uint32_t dbmMinimalGraph(const int32_t* matrix, uint32_t dim, uint32_t* bits);

}  // namespace pendingzones

using pendingzones::dbmMinimalGraph;
