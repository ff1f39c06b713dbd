#include "search/LateStates.h"

#include "zones/Bound.h"
#include "zones/WideZone.h"

namespace search {

bool LateStates::leaveOut(const model::GlobalState& cut) {
    const zones::region& zone = cut.zone();
    if (clock_ <= 0 || clock_ >= zone.dimension()) return false;
    zones::WideZone exact(zone.bounds(), zone.dimension());
    if (!exact.close()) return true;
    // x_0 - x_clock below the least finite bound: the clock exceeds the
    // largest value a zone holds in every valuation.
    const int64_t lower = exact.at(0, clock_);
    if (lower == zones::WideZone::kNone || lower >= zones::kMinFinite) return false;
    any_ = true;
    return true;
}

}  // namespace search
