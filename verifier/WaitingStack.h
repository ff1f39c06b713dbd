#pragma once

#include <vector>
#include <memory>

#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace verifier {

// The transitions still to explore in the liveness search, taken last in,
// first out, but for one thing: of one state's transitions, those that loop
// in place (every edge back to the location it leaves, no variable written)
// are taken before the others. Such a loop keeps the state's discrete part,
// so that the cycle test may close a cycle with the state at once, where a
// transition that leads elsewhere may first take the search through a
// large part of the graph (a fast loop beside timers that fire late: each
// firing starts the loop's rounds over). Within either kind the last
// transition delivered is taken first. The source states belong to the
// search's stack and are never released here; edge arrays are interned, so
// that a pair stays valid after the transition filter reuses its buffer.
class WaitingStack : public pipeline::Buffer<search::TransitionItem, search::TransitionItem> {
public:
    // Keeps the pair; at the end marker (an empty edge array) puts the
    // loops in place among the source's pairs on top. Always true.
    bool put(search::TransitionItem* item) override;
    // The most recent pair; false when there is none.
    bool tryGet(search::TransitionItem* out) override;
    int size() override { return static_cast<int>(pairs_.size()); }
    void clear() { pairs_.clear(); }

private:
    // A vector rather than a deque: once grown it never allocates again.
    std::vector<search::TransitionItem> pairs_;
};

std::unique_ptr<WaitingStack> makeWaitingStack();

}  // namespace verifier
