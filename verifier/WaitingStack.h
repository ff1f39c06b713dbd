#pragma once

#include <vector>
#include <memory>

#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace verifier {

// The transitions still to explore in the liveness search, taken last in,
// first out. The source states belong to the search's stack and are never
// released here; edge arrays are interned, so that a pair stays valid after
// the transition filter reuses its buffer.
class WaitingStack : public pipeline::Buffer<search::TransitionItem, search::TransitionItem> {
public:
    // Ignores the end marker (an empty edge array); always true.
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
