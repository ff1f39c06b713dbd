#pragma once

// The conversions between zones and states that the deadlock atoms share.

#include <functional>
#include <list>

#include "model/GlobalState.h"
#include "zones/Bound.h"
#include "zones/Region.h"

namespace search {

// True when the zone carries the empty mark (entry (0,0) below (<= 0)).
bool hasEmptyMark(const zones::region& zone);

// Gives each zone of a part of a state to `take`, as the deadlock helper
// does.
using PartsOf = std::function<void(model::GlobalState* state, const std::function<void(const zones::raw_t*)>& take)>;

// Replaces the state at `position` by states with its locations and values,
// one for each zone `parts` gives for it (closed zones of its dimension),
// inserted just before it in that order; then releases the state and erases
// it. Answers the position after it. On an exception the state is still in
// the list with the parts made so far before it.
std::list<model::GlobalState*>::iterator replaceByParts(std::list<model::GlobalState*>& states,
                                                        std::list<model::GlobalState*>::iterator position,
                                                        const PartsOf& parts);

}  // namespace search
