#pragma once

#include <memory>

#include "pipeline/ConnectableCollection.h"
#include "search/TransitionItem.h"

namespace search {

class DelayFilter;
class LazyCopyFilter;
class PassedWaitingList;
class SuccessorFilter;
class SuccessorToGlobalStateFilter;
class TraceStoreFilter;
class TransitionFilter;

// Regenerates, from a stored state, the successors that the state-space
// reduction did not store (see ReductionMode.h), so that a search continued
// over a stored state space for a further property sees them too.
//
// `put(s)` in reduction mode 0 passes s straight on. In the other modes it
// expands a copy of s, follows exactly the transitions whose successors the
// successor filter marks with store flag 0 (`followUnstored`), and keeps
// expanding what they lead to, through a passed/waiting list of its own:
// each regenerated state reaches the output once, when it is new to that
// list, and before s itself. The answer is the output's answer to s. The
// list has nothing waiting when `put` returns, but where it races depth
// first against breadth first (orders 1 and 2): the race ends where one
// racer has searched every state, and what the other still has waiting,
// reached and passed on already, it explores at a later `put`.
//
// Members, made directly by their factories: a transition, a copy, a
// successor, a delay, a trace-store and a successor-to-state filter; the
// list comes with keys::PWLISTFACTORY (a PassedWaitingListFactory), when the
// filter has none yet, and does not see that key. Every key goes to all
// members first; keys::TRACESTORE (non-null) puts the trace-store filter
// behind the successor filter, so regenerated states get trace records.
//
// `init` wires the members (Bug "ExpansionFilter2 needs a passed/waiting
// list" without one), then initialises them, and empties the list. When
// `put` leaves by an exception, the list is emptied and s is given back
// unless it had already reached the output.
class ExpansionFilter2 : public pipeline::CompoundFilter<model::GlobalState, model::GlobalState> {
public:
    ExpansionFilter2();
    ~ExpansionFilter2() override;
    ExpansionFilter2(const ExpansionFilter2&) = delete;
    ExpansionFilter2& operator=(const ExpansionFilter2&) = delete;

    void setProperty(const char* key, const void* value) override;
    void init() override;
    bool put(model::GlobalState* state) override;

    // Behind the copy filter: moves the processes of the item's state to the
    // targets of its edges and passes the item to the successor filter when
    // the successor will not be stored (a committed location in reduction
    // mode 1, any state in mode 2, and no participating process in a loop
    // entry); otherwise gives the state back and answers false.
    bool followUnstored(TransitionItem* item);

    // The filter's own list, null until keys::PWLISTFACTORY made it.
    PassedWaitingList* passedWaitingList() const { return list_; }

private:
    void regenerate(model::GlobalState* state);

    TransitionFilter* transition_;
    LazyCopyFilter* copy_;
    SuccessorFilter* successor_;
    DelayFilter* delay_;
    SuccessorToGlobalStateFilter* toState_;
    TraceStoreFilter* traceStore_;
    PassedWaitingList* list_ = nullptr;
    bool traceFlag_ = false;
    // Connected behind the copy filter, which never deletes its output: the
    // filter holds the one of its last `init`.
    std::unique_ptr<TransitionSink> followUnstored_;
};

std::unique_ptr<ExpansionFilter2> makeExpansionFilter();

}  // namespace search
