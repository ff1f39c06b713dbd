#include "search/DelayFilter.h"

#include "model/HeldState.h"
#include "search/JobOptionKeys.h"
#include "search/LateStates.h"

using namespace model;

namespace search {

bool timeMayPass(GlobalState& state) { return !state.hasCommittedOrUrgent() && !state.urgentSyncEnabled(); }

namespace {

bool invariantsHold(GlobalState& state, LateStates* lateStates) {
    if (lateStates == nullptr) return state.applyInvariants();
    try {
        return state.applyInvariants();
    } catch (const ClockBoundsTooLarge&) {
        switch (lateStates->cutToTheRange(state)) {
            case LateStates::InvariantCut::kDropped:
                return false;
            case LateStates::InvariantCut::kCut:
                return true;
            case LateStates::InvariantCut::kPassOn:
                break;
        }
        throw;
    }
}

// Runs `delay` where time may pass and applies the invariants; releases the
// state when it is dropped or when either step throws.
template <class Delay>
bool delayAndRestrict(GlobalState* state, Delay delay, LateStates* lateStates = nullptr) {
    HeldState held(state);
    if (timeMayPass(*state)) delay(*state);
    if (!invariantsHold(*state, lateStates)) return false;
    held.handOver();
    return true;
}

}  // namespace

void DelayFilter::setProperty(const char* key, const void* value) {
    if (key == keys::LATE_STATES) lateStates_ = keys::LATE_STATES.read(value);
}

bool DelayFilter::put(TransitionItem* item) {
    if (!delayAndRestrict(item->first, [](GlobalState& state) { state.delay(); }, lateStates_)) return false;
    return output->put(item);
}

bool PricedDelayFilter::put(TransitionItem* item) {
    if (!delayAndRestrict(item->first, [](GlobalState& state) { state.pricedDelay(); })) return false;
    return output->put(item);
}

std::unique_ptr<DelayFilter> makeDelayFilter() { return std::make_unique<DelayFilter>(); }

}  // namespace search
