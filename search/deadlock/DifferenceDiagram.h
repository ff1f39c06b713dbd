#pragma once

// A zone minus a union of zones, through a clock difference diagram: the
// diagram of the zone, minus the diagram of each zone in turn, reduced and
// cut back into disjoint zones. Where it stays small the diagram keeps the
// pieces few: it splits the difference along its levels, not along every
// constraint of every zone taken away, as a difference of zones does. It
// may also grow exponentially with the clocks, so its walks run on a step
// budget.

#include <cstdint>

#include "zones/Federation.h"

namespace search {

// Appends to `out` (a federation of dimension dim) the zones of `zone`
// minus the union of the chains `subtracted` and `late`, pairwise disjoint,
// in the order the package extracts them. The zones of `late` come after
// those of `subtracted`, each only where it meets what is left: one that
// does not would cut the diagram along its bounds for nothing. False, with
// `out` as it was, when the walks would take more than `steps` steps, when
// more than `most` zones come out, when the package refuses a node (it
// reports that on its diagnostics stream), or when it is not running or has
// fewer than dim clocks. Throws std::bad_alloc when the pool cannot supply a
// node.
bool diagramDifference(const zones::raw_t* zone, const zones::fednode_t* subtracted, const zones::fednode_t* late,
                       int dim, int64_t steps, int most, zones::fed_t& out, zones::fedpool_t& pool);

}  // namespace search
