#pragma once

#include <limits>
#include <memory>

#include "base/Object.h"
#include "model/System.h"
#include "pipeline/Adapters.h"
#include "pipeline/ConnectableCollection.h"
#include "search/FilterConfiguration.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/TransitionItem.h"

namespace search {

class SortingFilter;
class StartNormalisation;

// The symbolic forward search. `put(s)` explores every state reachable from
// s and passes each reached state part that satisfies the property (through
// the query filter) to the output, until the waiting part of the
// passed/waiting list is empty or keys::STOP ends it; `put(null)` continues
// over the state space the list has stored, for a further property of the
// same model. `put` answers true; s stays the caller's.
//
// Members come from the registry when the search is built: the
// normalisation, expansion, delay, query, successor, transition, progress,
// trace-store, sorting and copy filters, with a successor-to-state filter
// and an observable filter of its own. Each state taken from the waiting
// part goes through transition -> copy -> progress (unless silent) ->
// successor -> sorting -> trace store (with a trace store) -> delay ->
// normalisation -> the list, whose new states go to the query filter; the
// start state goes through the normalisation before its first delay too
// (StartNormalisation.h), so that its wait is no longer than theirs. The
// sorting filter, when there is one, observes the transition filter through
// the observable filter, which is then where each state enters. Missing
// optional members are left out of the chain; the transition, copy, delay
// and expansion filters are needed: without one the constructor throws Bug
// "ReachabilityFilter needs <name>". No member deletes another: the
// collection alone owns and deletes them.
//
// Keys, each handled here and then forwarded to every member:
// - keys::STOP: ends the search after the state being explored;
// - keys::STOP_PAST_VISITED (long): ends it likewise once the list has
//   visited that many states (null: never), for the `put` under way;
// - keys::SILENT (bool): no progress filter in the chain (true at first);
// - keys::SYSTEM: the System whose pool supplies the explored states;
// - keys::PWLISTFACTORY (a PassedWaitingListFactory): makes the list once,
//   adds it to the members and sends keys::PWLIST with it to every member,
//   before the factory key itself goes on (so the expansion filter makes a
//   list of its own). A list sees only the keys sent after it was made;
// - keys::TRACESTORE: non-null puts the trace-store filter in the chain.
//
// `init` throws Bug "ReachabilityFilter needs a passed/waiting list" when no
// list was made, else wires the members and initialises them.
//
// A limit (model::RuntimeError, zones::BoundOverflow) met while exploring a
// state ends the search by its exception, but over a list that searches in
// more than one way and drops the way that met it while another goes on
// (PassedWaitingList::dropWayOfLastTaken): the search then goes on.
//
// A search can be continued only after a `put` that returned: when `put`
// leaves by an exception, the state being explored has been expanded only in
// part, so the search is abandoned: what the sorting filter buffered goes
// back to the pool, and `put(null)` throws Bug "Cannot continue an abandoned
// search" until a `put(s)` starts afresh (as it does after construction).
// Over a list that cannot enumerate its states, `put(null)` throws Bug
// "Cannot continue over a list that does not enumerate its states".
class ReachabilityFilter : public pipeline::CompoundFilter<model::GlobalState, model::GlobalState> {
public:
    explicit ReachabilityFilter(const FilterConfiguration& registry);
    ~ReachabilityFilter() override;
    ReachabilityFilter(const ReachabilityFilter&) = delete;
    ReachabilityFilter& operator=(const ReachabilityFilter&) = delete;

    void setProperty(const char* key, const void* value) override;
    void init() override;
    bool put(model::GlobalState* state) override;

    // The list, null until keys::PWLISTFACTORY made it.
    PassedWaitingList* passedWaitingList() const { return list_; }
    // Whether `put(null)` would continue the stored search.
    bool canContinue() const { return continuable_; }

private:
    void makeList(PassedWaitingListFactory make);
    // Puts the initial state into the chain; false when the search stopped.
    bool start(model::GlobalState* state);
    // Passes every stored state through the expansion filter; false when
    // the search stopped.
    bool resume();
    void explore();
    // Within a handler of a limit met while exploring the state taken last:
    // drops the way of the list that took it where another goes on (see
    // PassedWaitingList::dropWayOfLastTaken), else rethrows the limit.
    void goOnWithoutLastTaken();
    void abandon();

    TransitionToTransitionFilter* normalisation_ = nullptr;
    StartNormalisation* startNormalisation_ = nullptr;
    StateFilter* expansion_ = nullptr;
    TransitionToTransitionFilter* delay_ = nullptr;
    StateFilter* query_ = nullptr;
    TransitionToTransitionFilter* successor_ = nullptr;
    StateToTransitionFilter* transition_ = nullptr;
    TransitionToTransitionFilter* progress_ = nullptr;
    TransitionToTransitionFilter* traceStore_ = nullptr;
    TransitionToStateFilter* toState_ = nullptr;
    SortingFilter* sorting_ = nullptr;
    TransitionToTransitionFilter* copy_ = nullptr;
    pipeline::ObservableFilter<model::GlobalState>* observable_ = nullptr;
    PassedWaitingList* list_ = nullptr;

    StateSink* chainStart_ = nullptr;
    base::Handle<model::System> system_;
    bool silent_ = true;
    bool traceFlag_ = false;
    bool stop_ = false;
    // The visits past which the search stops (keys::STOP_PAST_VISITED).
    long stopPastVisited_ = kNeverStop;
    static constexpr long kNeverStop = std::numeric_limits<long>::max();
    bool continuable_ = false;
};

std::unique_ptr<ReachabilityFilter> makeReachabilityFilter(const FilterConfiguration& registry);

}  // namespace search
