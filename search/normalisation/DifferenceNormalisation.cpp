#include "search/normalisation/DifferenceNormalisation.h"

#include <algorithm>
#include <utility>

#include "base/ScopeExit.h"

using namespace model;

namespace search {

SplitFilter::SplitFilter(std::vector<zones::constraint_t> constraints, TransitionSink* next)
    : dimension_(clockDimension()), constraints_(std::move(constraints)) {
    output = next;
    // One copy waits per stage at most, so pushing never allocates.
    pending_.reserve(constraints_.size());
}

void SplitFilter::init() { releasePending(0); }

void SplitFilter::releasePending(size_t base) {
    while (pending_.size() > base) pending_.pop_back();
}

void SplitFilter::split(GlobalState* state, size_t stages) {
    zones::raw_t* zone = state->zone().bounds();
    const auto width = static_cast<size_t>(dimension_);
    while (stages > 0) {
        --stages;
        const zones::constraint_t& c = constraints_[stages];
        const zones::raw_t complement = zones::boundNegation(c.bound);
        const zones::raw_t inside = zone[static_cast<size_t>(c.i) * width + static_cast<size_t>(c.j)];
        const zones::raw_t opposite = zone[static_cast<size_t>(c.j) * width + static_cast<size_t>(c.i)];
        if (inside > c.bound && opposite <= complement) continue;  // wholly in the complement
        if (opposite > complement && inside <= c.bound) continue;  // wholly in the constraint
        // The entry is pushed first so that a copy that fails leaves nothing
        // to account for.
        pending_.push_back({HeldState(), stages});
        pending_.back().state.reset(state->copy());
        exactZoneOperation([&] {
            zones::dbmConstrain(pending_.back().state->zone().bounds(), dimension_, c.j, c.i, complement);
            zones::dbmConstrain(zone, dimension_, c.i, c.j, c.bound);
        });
    }
}

bool SplitFilter::put(TransitionItem* item) {
    checkZoneDimension(*item, dimension_);
    // The parts this call splits off and has not passed on go back to their
    // pool however it ends (a nested call works above them).
    const size_t first = pending_.size();
    base::ScopeExit releaseParts([this, first] { releasePending(first); });
    HeldState state(item->first);
    size_t stages = constraints_.size();
    bool answer = false;
    for (;;) {
        split(state.get(), stages);
        item->first = state.handOver();
        if (output->put(item)) answer = true;
        if (pending_.size() == first) return answer;
        state = std::move(pending_.back().state);
        stages = pending_.back().stages;
        pending_.pop_back();
    }
}

BasicNormFilter::BasicNormFilter(const NormalisationInfo& info, TransitionSink* next)
    : dimension_(clockDimension()), differences_(info.differences.begin(), info.differences.end()) {
    output = next;
    const ClockConstants constants(info, dimension_);
    maxBounds_.resize(static_cast<size_t>(dimension_));
    for (size_t k = 0; k < maxBounds_.size(); ++k) maxBounds_[k] = std::max(constants.lower[k], constants.upper[k]);
    // The reference clock is never abstracted, whatever the info says.
    maxBounds_[0] = 0;
    noted_.reserve(differences_.size());
}

bool BasicNormFilter::put(TransitionItem* item) {
    checkZoneDimension(*item, dimension_);
    zones::raw_t* zone = item->first->zone().bounds();
    const auto width = static_cast<size_t>(dimension_);
    noted_.clear();
    for (const zones::constraint_t& c : differences_) {
        const zones::raw_t inside = zone[static_cast<size_t>(c.i) * width + static_cast<size_t>(c.j)];
        const zones::raw_t opposite = zone[static_cast<size_t>(c.j) * width + static_cast<size_t>(c.i)];
        if (c.bound >= inside || zones::boundNegation(c.bound) < opposite)
            noted_.push_back(c);
        else
            noted_.push_back({c.j, c.i, zones::boundNegation(c.bound)});
    }
    changeZone(*item, [&] {
        zones::dbmExtrapolateMax(zone, dimension_, maxBounds_.data());
        // The extrapolated zone contains the input, which satisfies every
        // noted side, so the restriction cannot empty it.
        if (!noted_.empty()) zones::dbmConstrainMany(zone, dimension_, noted_.data(), static_cast<int>(noted_.size()));
    });
    return output->put(item);
}

}  // namespace search
