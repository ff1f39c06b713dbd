#pragma once

// The lists a search stores its states in, chosen by the search options of
// the model checker that exists at the time. The factories take no
// arguments, because the searches call them through keys::PWLISTFACTORY and
// keys::PASSEDLISTFACTORY; what they choose by is process-wide and set by
// the model checker when it is built.

#include <memory>

#include "model/System.h"
#include "search/lists/PassedList.h"
#include "search/lists/PassedWaitingList.h"
#include "verifier/Options.h"

namespace verifier {

// Copies the options whose representation, order and trace the factories
// read.
void setListOptions(const Options& options);

// The system whose progress measures decide whether a model gets the
// sweep-line list; counted while it is held. Null lets it go
// (ProcessState::resetVerifier does so, for the model checker when it goes).
void setSweepLineSystem(model::System* system);

// A new passed list (for the liveness searches), owned by the caller:
// representation 0, 1 or 3 a storage passed list, 2 a bit-state list (a
// convex-hull list would prune states it never explored);
// keys::REDUCE is true exactly for representation 1.
// Throws Bug "Representation not supported" for any other representation.
std::unique_ptr<search::PassedList> makePassedList();

// A new passed/waiting list (for the reachability search), owned by the
// caller. Order 0 waits in a queue (breadth first). Orders 1 and 2 race a
// list that waits in a stack (depth first; the random order comes from the
// sorting filter) against one that waits in a queue, taking turns until
// either answers (search::RacingPassedWaitingList); with
// plainDepthFirstForMeasurements they wait in a stack alone. Under the
// shortest trace (trace 2) they wait in a queue: a state reached in more
// steps covers none reached in fewer, so breadth first explores each layer
// whole after every state reached in fewer steps, and no state another order
// could leave out, while depth first explores a state again each time it
// meets it in fewer steps (fischer 7: 2,148,288 visits against 11,951); and
// the trace is a shortest one, whatever the order. Representation 2 gives
// bit-state hashing lists; 0, 1 and 3 sweep-line lists when the sweep-line
// system has progress measures and the sweep line is not switched off, else
// simple lists, over storage sets, or convex-hull sets for representation 3.
// keys::REDUCE is true exactly for representation 1. Throws Bug
// "Representation not supported" for a representation outside 0 to 3 and
// "Order not supported" for an order outside 0 to 2.
std::unique_ptr<search::PassedWaitingList> makePassedWaitingList();

// For measurements and tests only (bench/families --plain-depth-first):
// orders 1 and 2 search depth first alone, without breadth first beside
// them, whatever the trace option; false everywhere else.
inline bool plainDepthFirstForMeasurements = false;

// Whether a list of makePassedWaitingList keeps its passed states, so that a
// search over it can be continued (not the sweep-line list, nor a race
// of them); told by type, since asking the list to enumerate them throws.
bool keepsPassedStates(search::PassedWaitingList* list);

}  // namespace verifier
