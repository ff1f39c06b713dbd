#include "search/DelayFilter.h"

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

// delayAndRestrict for a fastest trace's search, which leaves out late
// valuations where the invariants take the zone past the range; kept out of
// line so that the other searches' delay stays as small as it was.
[[gnu::noinline]] bool delayAndRestrictLeavingOutLate(GlobalState* state, LateStates& lateStates) {
    HeldState held(state);
    if (timeMayPass(*state)) state->delay();
    try {
        if (!state->applyInvariants()) return false;
    } catch (const ClockBoundsTooLarge&) {
        switch (lateStates.cutToTheRange(*state)) {
            case LateStates::InvariantCut::kDropped:
                return false;
            case LateStates::InvariantCut::kCut:
                break;
            case LateStates::InvariantCut::kPassOn:
                throw;
        }
    }
    held.handOver();
    return true;
}

}  // namespace

void DelayFilter::setProperty(const char* key, const void* value) {
    if (key == keys::LATE_STATES) lateStates_ = keys::LATE_STATES.read(value);
}

bool DelayFilter::put(TransitionItem* item) {
    // A search that measures no time never leaves out its start (the only
    // state that comes without a step), see LateStates.
    const bool start = item->second.isEmpty();
    const bool kept = lateStates_ == nullptr || (start && !lateStates_->measuresTime())
                          ? delayAndRestrict(item->first, [](GlobalState& state) { state.delay(); })
                          : delayAndRestrictLeavingOutLate(item->first, *lateStates_);
    if (!kept) return false;
    return output->put(item);
}

bool PricedDelayFilter::put(TransitionItem* item) {
    if (!delayAndRestrict(item->first, [](GlobalState& state) { state.pricedDelay(); })) return false;
    return output->put(item);
}

std::unique_ptr<DelayFilter> makeDelayFilter() { return std::make_unique<DelayFilter>(); }

}  // namespace search
