#include "search/DelayFilter.h"

#include <optional>

#include "model/HeldState.h"
#include "search/JobOptionKeys.h"
#include "search/LateStates.h"

using namespace model;

namespace search {

bool timeMayPass(GlobalState& state) { return !state.hasCommittedOrUrgent() && !state.urgentSyncEnabled(); }

namespace {

// Runs `delay` where time may pass and applies the invariants; releases the
// state when it is dropped or when either step throws.
template <class Delay>
bool delayAndRestrict(GlobalState* state, Delay delay) {
    HeldState held(state);
    if (timeMayPass(*state)) delay(*state);
    if (!state->applyInvariants()) return false;
    held.handOver();
    return true;
}

}  // namespace

bool DelayFilter::invariantsPastTheRange(GlobalState& state, bool start) {
    // A search that measures no time never leaves out its start (the only
    // state that comes without a step), see LateStates.
    if (lateStates_ == nullptr || (start && !lateStates_->measuresTime())) throw;
    if (const std::optional<bool> on = LateStates::goesOn(lateStates_->cutToTheRange(state))) return *on;
    // The state's clocks run ahead of the time past the range: where the
    // search goes on through it loosened at the ceiling, it is that.
    if (start) throw;
    return lateStates_->loosenedAtTheCeiling(state);
}

void DelayFilter::setProperty(const char* key, const void* value) {
    if (key == keys::LATE_STATES) lateStates_ = keys::LATE_STATES.read(value);
}

bool DelayFilter::put(TransitionItem* item) {
    HeldState held(item->first);
    GlobalState& state = *item->first;
    if (timeMayPass(state)) state.delay();
    bool within;
    try {
        within = state.applyInvariants();
    } catch (const ClockBoundsTooLarge&) {
        within = invariantsPastTheRange(state, item->second.isEmpty());
    }
    if (!within) return false;
    held.handOver();
    return output->put(item);
}

bool PricedDelayFilter::put(TransitionItem* item) {
    if (!delayAndRestrict(item->first, [](GlobalState& state) { state.pricedDelay(); })) return false;
    return output->put(item);
}

std::unique_ptr<DelayFilter> makeDelayFilter() { return std::make_unique<DelayFilter>(); }

}  // namespace search
