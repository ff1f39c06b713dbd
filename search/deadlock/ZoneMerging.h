#pragma once

// Merging the zones of a federation: a union of pairwise disjoint zones
// that a difference has cut into pieces often holds pieces whose union is
// itself a zone. Each such pair is replaced by that zone, so that the
// deadlocked parts a client sees are as few as pairwise merging allows.

#include <cstdint>

#include "zones/Federation.h"

namespace search {

// Whether the union of the closed zones a and b is a zone: their hull (the
// entry-wise maximum, dbmConvexHull) holds nothing outside both. Exact, and
// cheap: nothing is closed or allocated. Takes from `steps` the bounds it
// reads, about dim * dim for each bound in which a is tighter than b.
bool unionIsZone(const zones::raw_t* a, const zones::raw_t* b, int dim, int64_t& steps);

// Replaces pairs of zones of `fed` (pairwise disjoint) whose union is a
// zone by that zone, until no pair's is; the zones stay pairwise disjoint
// and their union the same. Answers the number of zones left; those given
// up go back to `pool`. Takes its steps from `steps` (see unionIsZone);
// when none are left it stops where it is and answers -1.
int mergeZones(zones::fed_t& fed, zones::fedpool_t& pool, int64_t& steps);

// The number of zones of `fed`.
int zoneCount(const zones::fed_t& fed);

}  // namespace search
