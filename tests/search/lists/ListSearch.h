#pragma once

// The reachability search in its barest form, for running passed/waiting
// lists over hand-built systems: the initial state goes through the delay
// filter into the list; every state the list hands out is materialised,
// released (discarded when its store flag is 0) and expanded by the
// transition, copy, successor and delay filters back into the list, until
// the list has nothing waiting.

#include <map>
#include <vector>

#include "../SearchFixture.h"
#include "model/System.h"
#include "search/DelayFilter.h"
#include "search/LazyCopyFilter.h"
#include "search/lists/PassedWaitingList.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"

namespace searchtest {

class ListSearch {
public:
    // Wires the filters to the list and gives every component the system;
    // connects the list's output to `stored` and runs init. Other keys
    // (REDUCE, PASSEDSIZE) are the caller's, before this.
    ListSearch(model::System& system, search::PassedWaitingList& list);

    // Clears the list and searches from the initial state; answers the
    // states handed out, in order. Fails the running test and stops after
    // `limit` states.
    std::vector<Seen> run(int limit = 100000);

    // What the list passed on as stored; its states are released.
    ItemRecorder stored{ItemRecorder::Owns::EveryState};

private:
    model::System& system_;
    search::PassedWaitingList& list_;
    search::TransitionFilter transition_;
    search::LazyCopyFilter copy_;
    search::SuccessorFilter successor_;
    search::DelayFilter delay_;
};

// The discrete part of a state handed out: locations, then integer values.
using DiscretePart = std::vector<int32_t>;

// Per discrete part, the zones (bounds row by row, of the given dimension)
// that no other zone of the same part contains, sorted; equal zones are kept
// once. Two searches of one system agree up to inclusion when they give the
// same map.
std::map<DiscretePart, std::vector<std::vector<int32_t>>> maximalZones(const std::vector<Seen>& states,
                                                                     int dimension);

}  // namespace searchtest
