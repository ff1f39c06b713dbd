#include "search/DelayFilter.h"

#include "model/HeldState.h"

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

bool DelayFilter::put(TransitionItem* item) {
    if (!delayAndRestrict(item->first, [](GlobalState& state) { state.delay(); })) return false;
    return output->put(item);
}

bool PricedDelayFilter::put(TransitionItem* item) {
    if (!delayAndRestrict(item->first, [](GlobalState& state) { state.pricedDelay(); })) return false;
    return output->put(item);
}

std::unique_ptr<DelayFilter> makeDelayFilter() { return std::make_unique<DelayFilter>(); }

}  // namespace search
