#pragma once

#include <memory>

#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace search {

// Gives every transition of a state its own copy of the state, and the state
// itself to the last one. Each transition is passed on one step late, when
// the next item (or the end marker) arrives, so that the last one is known;
// its edge array is interned first, so every array behind this filter is
// permanent. The end marker of a state without transitions releases the
// state. `put` always answers true; the output's answers are ignored.
//
// The pending array belongs to one state: it is emptied by `init` and
// whenever `put` leaves by an exception, so that an abandoned run never
// lends its edges to the next state.
class LazyCopyFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    void init() override { pending_ = emptyEdgeArray(); }
    bool put(TransitionItem* item) override;

private:

    model::ConstEdgeArray pending_ = emptyEdgeArray();
};

std::unique_ptr<LazyCopyFilter> makeLazyCopyFilter();

}  // namespace search
