#pragma once

// The finds of a search over widened zones that a run reaches.

#include <cstdint>
#include <vector>

#include "model/GlobalState.h"
#include "model/HeldState.h"
#include "pipeline/Connectable.h"
#include "search/ReachabilityFilter.h"
#include "verifier/FindReplay.h"
#include "verifier/SearchSlices.h"

namespace verifier {

// A find held back: the state the search found (a copy, with its trace
// index) and what its steps reach over exact zones.
struct HeldBackFind {
    model::HeldState state;
    Reach exact;
};

// Stands between a search whose zones hold more than its runs reach and its
// end sink. Each state it is given is a find of the search: its recorded
// steps are followed again from the start over exact zones, and the find
// goes on to the output only where the run reaches a state satisfying the
// formula at no higher cost than the find's own (judged and costed as the
// end sink judges and costs). The others are held back: the filter keeps
// the least cost among them, and the first few of them for what keeps
// them apart to be chosen (see ConstantCrossings).
//
// A find's steps are replayed once, however many parts of it arrive. A
// find whose replay meets the limit of the zones (ClockBoundsTooLarge) is
// held back as one no run reaches; what else the replay throws passes on,
// and with it out of the search. `put` answers true.
class ExactFinds : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
    // How many finds held back are kept at most, one per set of locations.
    static constexpr size_t kFindsKept = 8;


    explicit ExactFinds(FindReplay& replay) : replay_(replay) {}

    // Tells `search` to stop at a find held back once it has visited
    // `visited` states (at its first for 0), or once kFindsKept finds are
    // kept. Before that, a find in the locations of one kept is held back
    // unread: what keeps such finds apart is mostly what keeps the kept one
    // apart, and a run that reaches one is found again by the next round,
    // whose zones hold it still. What the search passes on after the stop
    // is held back unread. A search run in slices stops through its
    // `slice` (null for none).
    void stopPast(search::ReachabilityFilter& search, long visited, SearchSlice* slice = nullptr) {
        search_ = &search;
        visitedBeforeStop_ = visited;
        slice_ = slice;
    }
    // Tells `search` to stop once it has visited `more` states past the
    // one it visited at its first find held back (keys::STOP_PAST_VISITED).
    // Every find up to the stop is read, as a run may reach one soon after
    // the first that no run reaches, in the same locations or others; only
    // that first is kept.
    void stopPastFirst(search::ReachabilityFilter& search, long more, SearchSlice* slice = nullptr) {
        search_ = &search;
        moreAfterFirst_ = more;
        slice_ = slice;
    }

    bool put(model::GlobalState* state) override;

    // Whether some find was held back.
    bool heldBack() const { return heldBack_; }
    // The least cost of a find held back (0 without a cost function).
    int32_t cheapestHeldBack() const { return cheapestHeldBack_; }
    // Whether it told the search to stop, and the search stopped there.
    bool stoppedSearch() const { return stopped_ || (limited_ && visitedEnough()); }
    // The states the search had visited at the first find held back (0
    // before one).
    long visitedAtFirst() const { return visitedAtFirst_; }
    // The first finds held back, one per state found, at most kFindsKept.
    const std::vector<HeldBackFind>& kept() const { return kept_; }

private:
    // What the run of the find recorded at trace-store index `index`
    // reaches over exact zones; nothing where the replay meets the limit.
    Reach reachOf(int index) const;
    // Keeps the cost of a find held back; answers true.
    bool holdBack(int32_t cost);
    // Whether the search has visited as many states as the stop asks.
    bool visitedEnough() const;
    // Tells the search to stop.
    void stop();
    // Tells the search to stop once it has visited visitedBeforeStop_
    // states, between two states.
    void limitVisits();
    // The states the search has visited.
    long visited() const;
    // Whether a find in the locations of `state` is kept.
    bool keptAt(const model::GlobalState& state) const;

    FindReplay& replay_;
    // The search to stop, null for none, and its slice where it runs in
    // slices.
    search::ReachabilityFilter* search_ = nullptr;
    SearchSlice* slice_ = nullptr;
    long visitedBeforeStop_ = 0;
    // The states the search goes on for past its first find held back, -1
    // where it stops at a find held back past visitedBeforeStop_.
    long moreAfterFirst_ = -1;
    long visitedAtFirst_ = 0;
    // The last find replayed and what its run reached.
    int lastIndex_ = -1;
    Reach lastReach_;
    // Whether a part of that find was held back.
    bool lastHeldBack_ = false;
    bool heldBack_ = false;
    int32_t cheapestHeldBack_ = 0;
    bool stopped_ = false;
    // Whether it told the search to stop past visitedBeforeStop_ visits.
    bool limited_ = false;
    std::vector<HeldBackFind> kept_;
};

}  // namespace verifier
