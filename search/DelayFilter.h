#pragma once

#include <memory>

#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace search {

class LateStates;

// Whether time may pass in the state: no process is in a committed or urgent
// location and no urgent synchronisation is enabled. The delay filter and the
// deadlock check must agree on it.
bool timeMayPass(model::GlobalState& state);

// Lets time pass in the item's state where it may (no committed or urgent
// location, no urgent synchronisation enabled), then cuts the zone by the
// invariants of the current locations. A state whose zone becomes empty is
// released and the answer is false; otherwise the item is passed on and the
// output's answer returned. An exception while delaying or applying
// invariants releases the state; one from the output does not.
//
// Keys: keys::LATE_STATES (null for none): where the invariants take the
// zone past the zone library's range, its valuations whose time lies past
// the range are left out (LateStates::cutToTheRange), and where what is
// left still passes the range (clocks that run ahead of the time), the
// search may go on through it loosened at the ceiling
// (LateStates::loosenedAtTheCeiling).
class DelayFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    void setProperty(const char* key, const void* value) override;
    bool put(TransitionItem* item) override;

private:
    // Called while the ClockBoundsTooLarge of the invariants' cut of
    // `state` is handled: whether the state, cut to its valuations within
    // the range, goes on (see LateStates::cutToTheRange), or false where it
    // is left out; rethrows where the search leaves out nothing, or not this
    // state (`start`: the state came without a step). Out of line, so that
    // the delay of every state stays as small as it was.
    [[gnu::cold, gnu::noinline]] bool invariantsPastTheRange(model::GlobalState& state, bool start);

    LateStates* lateStates_ = nullptr;
};

// The priced variant, which this system does not support: where time may not
// pass it acts as the delay filter; elsewhere the priced delay raises Bug
// "Not implemented". Nothing registers or creates it.
class PricedDelayFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    bool put(TransitionItem* item) override;
};

std::unique_ptr<DelayFilter> makeDelayFilter();

}  // namespace search
