// The region's side of the zone encoding: saving into a stored block,
// loading back, and comparing with a stored zone.

#include "zones/Region.h"

namespace zones {

relation_t region::relationToEncoded(mingraph_t encoded, raw_t* scratch) const {
    return dbmRelationToMinGraph(bounds(), dimension(), encoded, scratch);
}

int32_t* region::save(bool minimal, bool tryCells16, allocator_t allocator, uint32_t offset) const {
    return dbmWriteMinGraph(bounds(), dimension(), minimal, tryCells16, allocator, offset);
}

void region::load(mingraph_t encoded) { dbmReadMinGraph(bounds(), encoded); }

}  // namespace zones
