#pragma once

#include <deque>
#include <memory>

#include "model/Edge.h"
#include "model/GlobalState.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"
#include "zones/Federation.h"

namespace search {

// One transition of the state being collected: its permanent edge array and
// its priority.
struct PriorityEntry {
    model::ConstEdgeArray edges;
    int priority;
};

// Gives transitions a precedence: a transition is taken only in the part of
// the zone where no transition of a smaller priority number is enabled;
// transitions of equal priority do not restrict each other. It stands where
// the copy filter would and does its job too: every item it passes on
// carries a fresh state of its own, and the source state never leaves it.
//
// `put` collects the transitions of a state until the end marker, with which
// the state passes to this filter; then they are sorted by priority and sent
// in groups: each group is cut from the zone minus the enabled parts of all
// transitions taken before it. `put` answers true; the output's answers are
// ignored.
//
// The collected transitions belong to one state: `init` and any `put` left
// by an exception forget them. When the exception leaves after the end
// marker, the source state, the copy not yet passed on and every federation
// node are given back first; before the end marker the source state still
// belongs to the transition filter and is left alone. A federation node
// that cannot be allocated is reported as std::bad_alloc, a cut that the
// zone library cannot hold as ClockBoundsTooLarge.
//
// Needs no keys: the priorities come from the edges' own processes and the
// channel table.
class PriorityFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    PriorityFilter();
    ~PriorityFilter() override;
    PriorityFilter(const PriorityFilter&) = delete;
    PriorityFilter& operator=(const PriorityFilter&) = delete;

    void init() override { pending_.clear(); }
    bool put(TransitionItem* item) override;

    // Process priorities dominate channel priorities (which stay below 65536).
    static int combine(int processPriority, int channelPriority) {
        return processPriority * 65536 + channelPriority;
    }
    // combine(P, C): P the largest of 0 and the priorities of the edges'
    // processes, C the priority of the channel the first edge synchronises
    // on in `state` (0 without synchronisation).
    int priority(model::GlobalState* state, model::ConstEdgeArray edges) const;
    // Applies the clock guard of every edge in order to the state's zone;
    // false at the first that empties it.
    static bool guardsHold(model::GlobalState* state, model::ConstEdgeArray edges);

    // The federation node pool, for tests of its failure paths.
    zones::fedpool_t& nodePool() { return nodePool_; }

private:
    // Passes on the enabled parts of the pending transitions; the source
    // stays the caller's.
    void flush(model::GlobalState* source);
    void flushGroup(model::GlobalState* source, size_t first, size_t end);
    void releaseNodes();

    std::deque<PriorityEntry> pending_;
    zones::fedpool_t nodePool_;
    int poolDimension_;
    // The federations of the current flush.
    zones::fednode_t* blocked_ = nullptr;
    zones::fednode_t* free_ = nullptr;
};

std::unique_ptr<PriorityFilter> makePriorityFilter();

}  // namespace search
