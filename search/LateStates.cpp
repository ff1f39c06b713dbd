#include "search/LateStates.h"

#include <algorithm>
#include <vector>

#include "model/RuntimeError.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "zones/Bound.h"
#include "zones/BoundOverflow.h"
#include "zones/WideZone.h"
#include "zones/Words.h"

namespace search {

bool LateStates::leaveOut(const model::GlobalState& cut) {
    const zones::region& zone = cut.zone();
    if (clock_ == 0 || clock_ >= zone.dimension()) return false;
    return leaveOut(zones::WideZone(zone.bounds(), zone.dimension()));
}

bool LateStates::leaveOut(zones::WideZone exact) {
    if (clock_ == 0 || clock_ >= exact.dimension()) return false;
    if (!exact.close()) return true;
    if (clock_ < 0) {
        any_ = true;
        return true;
    }
    // x_0 - x_clock below the least finite bound: the clock exceeds the
    // largest value a zone holds in every valuation.
    const int64_t lower = exact.at(0, clock_);
    if (lower == zones::WideZone::kNone || lower >= zones::kMinFinite) {
        if (!whole_) return false;
        leftOutWhole(exact);
    }
    any_ = true;
    return true;
}

void LateStates::leftOutWhole(const zones::WideZone& exact) {
    // x_0 - x_clock <= -t (or < -t): the time is at least t.
    const int64_t least = -(exact.at(0, clock_) >> 1);
    earliestWithin_ = earliestWithin_ ? std::min(*earliestWithin_, least) : least;
}

LateStates::InvariantCut LateStates::cutToTheRange(model::GlobalState& cut) {
    zones::region& zone = cut.zone();
    if (clock_ == 0 || clock_ >= zone.dimension()) return InvariantCut::kPassOn;
    // Where the search goes on through such a state loosened, it leaves
    // nothing out whole.
    if (clock_ < 0 && loosens()) return InvariantCut::kPassOn;
    return cutToTheRange(zones::WideZone(zone.bounds(), zone.dimension()), zone);
}

LateStates::InvariantCut LateStates::cutToTheRange(zones::WideZone exact, zones::region& zone) {
    if (clock_ == 0 || clock_ >= exact.dimension()) return InvariantCut::kPassOn;
    if (!exact.close()) return InvariantCut::kDropped;
    if (clock_ < 0) {
        any_ = true;
        return InvariantCut::kDropped;
    }
    if (!exact.constrain(clock_, 0, zones::kMaxFinite)) {
        any_ = true;
        return InvariantCut::kDropped;
    }
    // A bound left outside the word passes the limit on; the zone, half
    // written then, is lost with it, as the invariants' throw left it.
    try {
        exact.write(zone.bounds());
    } catch (const zones::BoundOverflow&) {
        if (!whole_) return InvariantCut::kPassOn;
        leftOutWhole(exact);
        any_ = true;
        return InvariantCut::kDropped;
    }
    any_ = true;
    return InvariantCut::kCut;
}

bool LateStates::loosenedAtTheCeiling(model::GlobalState& cut) {
    zones::region& zone = cut.zone();
    const int dim = zone.dimension();
    if (!loosens() || clock_ >= dim) throw model::ClockBoundsTooLarge();
    const bool timed = clock_ > 0;
    zones::WideZone exact(zone.bounds(), dim);
    if (!exact.close()) return false;
    if (timed && !exact.constrain(clock_, 0, zones::kMaxFinite)) {
        any_ = true;
        return false;
    }
    std::vector<zones::raw_t> loosened(static_cast<size_t>(dim) * static_cast<size_t>(dim));
    try {
        loosenKeepingTheTime(exact, *ceiling_, timed ? clock_ : -1, loosened.data());
    } catch (const zones::BoundOverflow&) {
        throw model::ClockBoundsTooLarge();
    }
    zones::copyWords(zone.bounds(), loosened.data(), loosened.size());
    // Without the time nothing was left out: every valuation went on.
    any_ = any_ || timed;
    return true;
}

}  // namespace search
