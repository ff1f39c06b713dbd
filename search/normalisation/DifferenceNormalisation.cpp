#include "search/normalisation/DifferenceNormalisation.h"

#include <algorithm>
#include <utility>

#include "base/ScopeExit.h"
#include "zones/WideZone.h"

using namespace model;

namespace search {

namespace {

// The ceiling of a split chain: at least the output's constants and every
// constraint's; -1 when the output leaves a clock unabstracted.
int32_t ceilingOf(const std::vector<zones::constraint_t>& constraints, int32_t outputConstant) {
    if (outputConstant > zones::kMaxConstant) return -1;
    int32_t ceiling = std::max(outputConstant, 0);
    for (const zones::constraint_t& c : constraints) {
        const int32_t constant = zones::boundConstant(c.bound);
        ceiling = std::max(ceiling, constant < 0 ? -constant : constant);
    }
    return ceiling;
}

// Whether a zone with these bounds of x_i - x_j (inside) and x_j - x_i
// (opposite) has points on both sides of the constraint (i, j, bound).
template <typename Bound>
bool across(Bound inside, Bound opposite, const zones::constraint_t& c) {
    const zones::raw_t complement = zones::boundNegation(c.bound);
    if (inside > c.bound && opposite <= complement) return false;  // wholly in the complement
    if (opposite > complement && inside <= c.bound) return false;  // wholly in the constraint
    return true;
}

}  // namespace

SplitFilter::SplitFilter(std::vector<zones::constraint_t> constraints, TransitionSink* next, int32_t outputConstant)
    : dimension_(clockDimension()),
      constraints_(std::move(constraints)),
      ceiling_(ceilingOf(constraints_, outputConstant)) {
    output = next;
    // One copy waits per stage at most, so pushing never allocates.
    pending_.reserve(constraints_.size());
}

void SplitFilter::init() { releasePending(0); }

void SplitFilter::releasePending(size_t base) {
    while (pending_.size() > base) pending_.pop_back();
}

size_t SplitFilter::split(GlobalState* state, size_t stages) {
    zones::raw_t* zone = state->zone().bounds();
    const auto width = static_cast<size_t>(dimension_);
    while (stages > 0) {
        --stages;
        const zones::constraint_t& c = constraints_[stages];
        const zones::raw_t complement = zones::boundNegation(c.bound);
        const zones::raw_t inside = zone[static_cast<size_t>(c.i) * width + static_cast<size_t>(c.j)];
        const zones::raw_t opposite = zone[static_cast<size_t>(c.j) * width + static_cast<size_t>(c.i)];
        if (!across(inside, opposite, c)) continue;
        if (ceiling_ >= 0 && !(zones::dbmConstraintStaysInWord(zone, dimension_, c.i, c.j, c.bound) &&
                               zones::dbmConstraintStaysInWord(zone, dimension_, c.j, c.i, complement)))
            return stages + 1;
        // The entry is pushed first so that a copy that fails leaves nothing
        // to account for.
        pending_.push_back({HeldState(), stages});
        pending_.back().state.reset(state->copy());
        exactZoneOperation([&] {
            zones::dbmConstrain(pending_.back().state->zone().bounds(), dimension_, c.j, c.i, complement);
            zones::dbmConstrain(zone, dimension_, c.i, c.j, c.bound);
        });
    }
    return 0;
}

bool SplitFilter::splitWide(HeldState state, size_t stages, ConstEdgeArray edges) {
    struct Part {
        zones::WideZone zone;
        size_t stages;  // the stages still ahead of it
    };
    std::vector<Part> waiting;
    Part part{zones::WideZone(state->zone().bounds(), dimension_), stages};
    bool answer = false;
    for (;;) {
        while (part.stages > 0) {
            const zones::constraint_t& c = constraints_[--part.stages];
            if (!across(part.zone.at(c.i, c.j), part.zone.at(c.j, c.i), c)) continue;
            waiting.push_back(part);
            waiting.back().zone.constrain(c.j, c.i, zones::boundNegation(c.bound));
            part.zone.constrain(c.i, c.j, c.bound);
        }
        HeldState out(state->copy());
        exactZoneOperation([&] { part.zone.abstractAbove(ceiling_, out->zone().bounds()); });
        TransitionItem item{out.handOver(), edges};
        if (output->put(&item)) answer = true;
        if (waiting.empty()) return answer;
        part = std::move(waiting.back());
        waiting.pop_back();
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
        const size_t left = split(state.get(), stages);
        if (left > 0) {
            if (splitWide(std::move(state), left, item->second)) answer = true;
        } else {
            item->first = state.handOver();
            if (output->put(item)) answer = true;
        }
        if (pending_.size() == first) return answer;
        state = std::move(pending_.back().state);
        stages = pending_.back().stages;
        pending_.pop_back();
    }
}

int32_t BasicNormFilter::largestConstant() const {
    int32_t largest = 0;
    for (const int32_t constant : maxBounds_) {
        if (constant == zones::kNoConstant) continue;
        if (constant > zones::kMaxConstant) return zones::kNoLimit;
        largest = std::max(largest, constant < 0 ? -constant : constant);
    }
    return largest;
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
