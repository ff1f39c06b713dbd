/*
 * Receives what a search pushes into its last stage and answers through options set on the owner,
 * either a stop request or the least cost so far. Each reachability state passes through put,
 * which may replace the single copy held and its cost. Later queries about time read that pair, so
 * the copy and the cost must change together. Trace searches deliver an index pair instead, and a
 * later pair overwrites an earlier one.
 */
#include "verifier/EndSinks.h"

#include "base/Bug.h"
#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "verifier/EarliestSatisfyingTime.h"
#include "verifier/TraceCosts.h"
#include "zones/Bound.h"

using namespace model;
using base::Bug;

namespace verifier {

namespace {

// keys::STOP carries a pointer to true; receivers look only at the key.
const bool kStop = true;

}  // namespace

StopSink::StopSink(pipeline::Connectable& owner, CostFunction cost) : owner_(owner), costFunction_(cost) {}

StopSink::~StopSink() {
    if (kept_ != nullptr) kept_->release();
}

void StopSink::keep(GlobalState* state) {
    // Copying comes before the release, so if the copy throws, the sink still holds its earlier
    // state.
    GlobalState* copy = state->copy();
    if (kept_ != nullptr) kept_->release();
    kept_ = copy;
}

bool StopSink::put(GlobalState* state) {
    if (kept_ == nullptr) {
        keep(state);
        if (costFunction_ != nullptr) cost_ = costFunction_(kept_);
    }
    base::setOption(owner_, search::keys::STOP, &kStop);
    return true;
}

MinCostSink::MinCostSink(pipeline::Connectable& owner, CostFunction cost, TCTLExpression* parts)
    : StopSink(owner, cost) {
    if (cost == nullptr) throw Bug("MinCostSink needs a cost function");
    if (parts != nullptr) {
        if (cost != &fastestCost) throw Bug("MinCostSink costs parts by their time only");
        satisfaction_ = search::makeQueryFilter();
        base::setOption(*satisfaction_, search::keys::EXPRESSION, parts);
    }
    cost_ = kNoCost;
    base::setOption(owner_, search::keys::MINCOST, &cost_);
}

int32_t MinCostSink::costOf(GlobalState* state) {
    if (satisfaction_) return earliestSatisfyingTime(*state, *satisfaction_).value_or(kNoCost);
    const int32_t cost = costFunction_(state);
    // A time of (> 1073741822) costs 1073741822 as one of (>= 1073741822)
    // does, but lies past the range.
    const int32_t top = zones::boundConstant(zones::kMaxFinite);
    // Only the top needs this test: a strict bound below it, such as time > 5, still admits 5.5,
    // which is within the range.
    if (costFunction_ == &fastestCost && cost == top && !leastTimeHeld(*state)) return kNoCost;
    return cost;
}

bool MinCostSink::put(GlobalState* state) {
    const int32_t cost = costOf(state);
    if (cost == kNoCost) {
        foundPastTheRange_ = true;
        return true;
    }
    // The strict comparison keeps the earlier of equal costs: after costs 7, 5, 5 the second state
    // stays.
    if (cost < cost_) {
        keep(state);
        cost_ = cost;
        base::setOption(owner_, search::keys::MINCOST, &cost_);
    }
    return true;
}

bool StopSink::keptNoLaterThan(int32_t time) {
    // With cost 5 and a strict bound, time 5 gives false and time 6 gives true.
    return kept_ != nullptr && cost_ <= time && (cost_ < time || leastTimeHeld(*kept_));
}

bool StopSink::leastTimeHeld(const GlobalState& state) {
    // Row 0 of the zone holds the hidden clock's lower bound.
    return !zones::boundIsStrict(state.zone().bounds()[ClockInfo::hiddenClock()]);
}

bool MinCostSink::keptNoLaterThan(int32_t time) {
    // Only a tie needs the formula asked again, because the kept zone's own bound also covers
    // valuations that fail the formula. With cost 5, times 4 and 6 are settled by comparison
    // alone.
    if (!satisfaction_ || kept_ == nullptr || cost_ != time) return StopSink::keptNoLaterThan(time);
    return satisfiedNoLaterThan(*kept_, *satisfaction_, time);
}

bool TraceStopSink::put(std::pair<int, int>* indices) {
    found_ = true;
    first_ = indices->first;
    second_ = indices->second;
    base::setOption(owner_, search::keys::STOP, &kStop);
    return true;
}

std::unique_ptr<StopSink> makeEndSink(int traceOption, pipeline::Connectable& owner, CostFunction cost,
                                      TCTLExpression* parts) {
    // Options 0 and 1 ignore the parts.
    switch (traceOption) {
        case 0:
        case 1:
            return std::make_unique<StopSink>(owner, cost);
        case 2:
        case 3:
            return std::make_unique<MinCostSink>(owner, cost, parts);
        default:
            throw Bug("Cannot handle the requested trace type.");
    }
}

}  // namespace verifier
