#pragma once

#include <cstdio>

#include "model/HeldState.h"
#include "model/System.h"

namespace server {

// Reads one state in wire form from `in` into a state of `system`'s pool:
// one location number per process, "."; constraints of four lines (clock i,
// clock j, bound, "."), each replacing its entry of the zone in which every
// clock is non-negative and unbounded, "."; the integer values and the values
// of the meta variables the client sees, ".". Number lines may end in a
// carriage return; a "." line must be exactly ".".
//
// Clocks are never negative: the zone is the constraints conjoined with
// every clock >= 0 (a bound that would let a clock below 0 is read as 0),
// then closed. What the client never sees is set by the server: the meta
// variables whose names begin with '#' get their initial values, the hidden
// clock is left unconstrained: any value >= 0, unrelated to the other
// clocks (so the replies on a state are those of a model without it, and
// its lower bound still grows by the least time that passes from the
// state, which is all a fastest trace measures), the trace index is -1 and
// the store flag 0.
//
// Throws ProtocolError with the text of the first fault: "Bad integer value",
// "Bad control state", "State inconsistent with current system" (a location
// or clock number beyond the model, the hidden clock, a zone that is empty,
// or a value outside its variable's declared range), "No terminating . after
// control state", "Bad constraint" (a negative clock number, or i = j),
// "Constraint bound out of range" (a bound outside the zone library's range,
// or a zone whose closure leaves it), "No terminating . after constraint",
// "No terminating . after integer assignment". The lines after the fault are
// left unread, and the state is back in its pool.
model::HeldState readState(FILE* in, model::System& system);

}  // namespace server
