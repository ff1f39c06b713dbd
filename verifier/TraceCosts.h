#pragma once

// The costs by which the shortest and the fastest trace are chosen. Both are
// CostFunction values (model/GlobalTables.h): the search prunes and the end
// sink keeps states by them, once per state, so each reads one value of the
// state and allocates nothing.

#include "model/GlobalState.h"

namespace verifier {

// The position of the meta variable "#depth" among the meta values, -1
// until the model checker of a shortest-trace search sets it, and again
// after ProcessState::resetVerifier.
int depthIndex();
void setDepthIndex(int index);

// The number of transitions from the initial state: the state's "#depth"
// value.
int depthCost(const model::GlobalState* state);

// The least time since the initial state: the lower bound of the hidden
// clock "#tau" (ClockInfo::hiddenClock) in the state's zone, whether the
// bound is strict or not (tau >= 5 and tau > 5 both cost 5); 0 when the zone
// puts no positive lower bound on it.
int fastestCost(const model::GlobalState* state);

}  // namespace verifier
