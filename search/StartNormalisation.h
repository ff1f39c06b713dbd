#pragma once

// The state a search starts from may hold every bound a zone holds: a
// client's state reaches up to the top of the clock range, whatever the
// model's constants. Every other state the search delays is the successor
// of a state it cut back at the constants (normalised), so its wait starts
// far below that top; the start state, delayed as it came, could be taken
// past the top by its first wait (x - y <= 2^29 - 1 and y <= 2^29 - 1, then
// a wait of one unit) where nothing the model or the property can tell
// apart lies up there. Normalising it before its first wait as well keeps
// the search exact, since normalisation keeps apart every valuation that
// the constants tell apart, and the search then meets the top only where the
// constants themselves come near it (the cuts of the difference
// normalisation, which could pass the top themselves, are made in 64 bits
// where they would: see SplitFilter).
//
// Before that the start is cut by the invariants of its locations, which
// its wait would cut it by anyway: an invariant bounds clocks only from
// above, or their differences, so no valuation outside it gets inside by
// waiting. A start the invariants empty has no run, whatever its bounds,
// and is dropped before anything could meet the top with it. (Where the cut
// itself would pass the top, by an invariant on a difference, the start
// goes on uncut: its wait cuts the normalised parts instead.)

#include <memory>
#include <utility>
#include <vector>

#include "model/HeldState.h"
#include "search/TransitionItem.h"

namespace search {

// Normalises a search's start state through the search's normalisation,
// whose output it takes over for the while, and delays the parts that come
// out: the states the search reaches later go from the normalisation
// straight to the list, and pay nothing for this.
class StartNormalisation : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    // Holds the item during `start`; Bug at any other time.
    bool put(TransitionItem* item) override;

    // Cuts the state of `item`, which this takes over, by the invariants of
    // its locations, and drops it when that empties it. Then connects
    // `normalisation` (null: none) to this filter, puts `item` into it and
    // connects it to `list` again; then puts each item that arrived here
    // meanwhile into `delay`, in the order they arrived. Without a
    // normalisation `item` goes straight into `delay`. An exception of the
    // cut, the normalisation or the delay passes on, with the normalisation
    // connected to `list` and every state held here given back to its pool.
    void start(TransitionToTransitionFilter* normalisation, TransitionSink& list, TransitionItem& item,
               TransitionSink& delay);

private:
    // Cuts the state of `item` by its invariants: false, with the state back
    // in its pool, when that empties it. Where the cut passes the top of the
    // range the state stays as it came.
    static bool withinInvariants(TransitionItem& item);

    using Parts = std::vector<std::pair<model::HeldState, model::ConstEdgeArray>>;
    // Where the items put are held while the start state is normalised;
    // null the rest of the time.
    Parts* holding_ = nullptr;
};

std::unique_ptr<StartNormalisation> makeStartNormalisation();

}  // namespace search
