#pragma once

// A reachability search run in slices: it stops once its list has visited
// so many states and goes on later where it stopped, while another search
// runs in between (see DeadlockReachability.cpp). Or the other way round:
// a search that lets another take its turns, in the middle of its own
// search, once it has visited so many states.
//
// A search stopped between two states (keys::STOP_PAST_VISITED) keeps its
// passed and its waiting states, and `put(null)` goes on from its waiting
// states (ReachabilityFilter). Before it does, it hands every stored state
// to its expansion filter, to be judged again against the property of a
// later check; a search that goes on with the same property judged them
// all already. So while the search is sliced, its expansion filter (that of
// registerSlicedExpansion) passes over them, and its progress filter
// (JobProgressFilter) tells the job of transitions only where the search is
// not silent: the search runs with its progress filter in the chain, the
// first place a fresh search passes through after its start.
//
// The components learn of the slice through SEARCH_SLICE (below); it
// is set for a slice's put and taken away after it, so that the search is
// an ordinary one again for a later check that continues it.

#include <limits>

#include "base/OptionKey.h"
#include "search/FilterConfiguration.h"
#include "search/ReachabilityFilter.h"

namespace verifier {

// The turns another search takes while a search goes on (SearchSlice).
class Turns {
public:
    virtual ~Turns() = default;
    // The visits of the search (counted as SearchSlice::letTurns says) at
    // which the next turn comes; SearchSlice::kNever for none.
    virtual long next() const = 0;
    // Takes that turn, in the middle of the search's exploring a state:
    // nothing of the search may change. True where the search is to stop
    // (keys::STOP).
    virtual bool take() = 0;
};

class SearchSlice {
public:
    // No end, and no stop of the finds.
    static constexpr long kNever = std::numeric_limits<long>::max();

    // For `search`; with `reportsProgress` the progress filter still tells
    // the job of every transition (the search is not silent).
    SearchSlice(search::ReachabilityFilter& search, bool reportsProgress)
        : search_(search), reportsProgress_(reportsProgress) {}

    // Before each put of the search: the slice ends once the list has
    // visited `end` states (kNever: at the search's own end), and
    // `resuming` says the put goes on from where the last one stopped.
    void begin(long end, bool resuming);
    // The visits at which a filter before the end sink stops the search
    // (ExactFinds), for the put under way and every later one; applied at
    // once.
    void stopFindsAt(long visits);
    // Called by the components where the put's work begins: sets
    // keys::STOP_PAST_VISITED on the search, once per put, to the least of
    // the two ends. (A put resets it as it starts.) The progress filter
    // calls it at every transition, where the turns of another search come
    // too (letTurns).
    void atWork();
    void atTransition() {
        atWork();
        if (turns_ != nullptr && before_ + visited() >= turns_->next()) takeTurns();
    }
    // From here on `turns` takes its turns at the transitions of the
    // search, counting the states the search visited and `before` more.
    void letTurns(Turns* turns, long before) {
        turns_ = turns;
        before_ = before;
    }

    bool resuming() const { return resuming_; }
    bool reportsProgress() const { return reportsProgress_; }

private:
    void apply();
    long visited() const;
    void takeTurns();

    search::ReachabilityFilter& search_;
    const bool reportsProgress_;
    long end_ = kNever;
    long findsStop_ = kNever;
    // What STOP_PAST_VISITED carries.
    long limit_ = kNever;
    bool applied_ = false;
    bool resuming_ = false;
    Turns* turns_ = nullptr;
    long before_ = 0;
};

// The key of the slice of the put under way (null: the search is not
// sliced). This system's own.
extern const base::OptionKey<SearchSlice> SEARCH_SLICE;

// Enters in the registry as "expansion-filter" the search's own expansion
// filter (search::ExpansionFilter2), which while a sliced search goes on
// passes over the stored states it is given: each goes back to its pool.
void registerSlicedExpansion(search::FilterConfiguration& registry);

}  // namespace verifier
