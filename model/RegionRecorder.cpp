/*
 * Records what a transition does to clocks while its integers and metas change only in copies,
 * then replays the record backwards on a zone. Locations are still read from the source, which
 * must therefore outlive the recording.
 */
#include "model/RegionRecorder.h"

#include "model/GlobalState.h"
#include "model/RuntimeError.h"
#include "zones/Dbm.h"

namespace model {

void RegionRecorder::restart(GlobalState* source) {
    source_ = source;
    integers_.assign(source->integers(), source->integers() + source->integerCount());
    metas_.assign(source->metas(), source->metas() + source->metaCount());
    constraints_.clear();
    resets_.clear();
}

bool RegionRecorder::constrain(const zones::constraint_t* constraints, int n) {
    constraints_.insert(constraints_.end(), constraints, constraints + n);
    return true;
}

void RegionRecorder::resetClock(int clock, int32_t value) { resets_.emplace_back(clock, value); }

ControlState* RegionRecorder::location(int process) { return source_->location(process); }

void RegionRecorder::applyBackwards(zones::region& zone) const {
    zones::raw_t* bounds = zone.bounds();
    int dim = zone.dimension();
    // An empty zone is left untouched.
    if (bounds[0] < zones::kLeZero) return;
    exactZoneOperation([&] {
        // After x := 1 and x := 2 the zone holds x = 2, so 2 must be undone first; starting with 1
        // would empty it.
        for (auto reset = resets_.rbegin(); reset != resets_.rend(); ++reset) {
            if (!zones::dbmConstrainToValue(bounds, dim, reset->first, reset->second)) return;
            zones::dbmFreeClock(bounds, dim, reset->first);
        }
        zones::dbmConstrainMany(bounds, dim, constraints_.data(), static_cast<int>(constraints_.size()));
    });
}

}  // namespace model
