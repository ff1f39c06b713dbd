#pragma once

// The conversions between zones, diagrams and states that the deadlock
// atoms share. Every diagram answer is checked here: the diagram package
// answers null when a node would not fit in a page, and such an answer must
// never be read as a diagram.

#include <list>

#include "model/GlobalState.h"
#include "zones/Cdd.h"
#include "zones/Region.h"

namespace search {

// Throws RuntimeError "Deadlock check needs a clock difference diagram that
// is too large" for the null reference; answers the diagram otherwise.
zones::ddref_t checkedDiagram(zones::ddref_t diagram);

// The diagram of a zone. A zone carrying the empty mark (entry (0,0) below
// (<= 0)) is the empty diagram: no diagram is built from a matrix that is
// not closed.
zones::CDDHandle zoneDiagram(const zones::region& zone);

// True when the zone carries the empty mark.
bool hasEmptyMark(const zones::region& zone);

// Replaces the state at `position` by states with its locations and values
// whose zones are cut from `parts` (reduced), inserted just before it in the
// order of extraction; then releases the state and erases it. Answers the
// position after it. On an exception (also ClockBoundsTooLarge, where the
// zone library cannot hold an extracted zone) the state is still in the
// list with the parts made so far before it.
std::list<model::GlobalState*>::iterator replaceByParts(std::list<model::GlobalState*>& states,
                                                 std::list<model::GlobalState*>::iterator position,
                                                 zones::CDDHandle parts);

}  // namespace search
