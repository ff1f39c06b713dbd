#pragma once

#include "zones/Region.h"

namespace verifier {

// Copies `zone` into the free-standing region `slot` holds, made when the
// slot is empty or holds one of another dimension (the old one is
// destroyed), so that copies kept from one state to the next are not
// allocated anew.
inline void copyInto(zones::region*& slot, const zones::region& zone) {
    if (slot != nullptr && slot->dimension() != zone.dimension()) {
        zones::region::destroy(slot);
        slot = nullptr;
    }
    if (slot == nullptr) slot = zones::region::create(zone.dimension(), false);
    *slot = zone;
}

}  // namespace verifier
