#pragma once

// The states a fastest-trace search leaves out because every valuation of
// theirs comes later than the clock range reaches.
//
// That search carries the hidden clock (model::ClockInfo::hiddenClock), the
// time since the start, with its lower bounds and without upper ones, and
// costs a trace by it. A step that takes a state's least time past the top
// of the range gives a zone the zone library cannot hold: the step throws
// ClockBoundsTooLarge, though nothing else of the state need leave the
// range. No run through such a state reaches anything within the range, so
// an answer whose time lies within it is as cheap as any run through the
// states left out, and the search need not search them: it drops them as it
// drops a step whose zone is empty, and remembers that it did. Nothing found
// then decides nothing, since a run past the range may reach what was
// searched for.
//
// What raises the least time is a lower bound on a clock: the clock guards
// of a step (SuccessorFilter) and the clock atoms of the formula
// (QueryFilter), which leave such states out. The invariants bound clocks
// from above only, and a cut by them never raises the least time of a zone
// that is not empty.

#include "model/GlobalState.h"

namespace search {

class LateStates {
public:
    // For the hidden clock `clock`.
    explicit LateStates(int clock) : clock_(clock) {}

    // Whether a state whose cut by the model's constraints or the formula's
    // just threw ClockBoundsTooLarge is to be dropped: where its zone, as
    // the cut left it (its input and the constraints, not closed, see
    // zones::BoundOverflow), holds no valuation, or where every valuation it
    // holds has the hidden clock past the range, which is remembered. False
    // otherwise: the caller passes the exception on. Only in that case does
    // it cost anything, a closure in 64 bits.
    bool leaveOut(const model::GlobalState& cut);

    // Whether a state was left out since construction or clear.
    bool any() const { return any_; }
    void clear() { any_ = false; }

private:
    int clock_;
    bool any_ = false;
};

}  // namespace search
