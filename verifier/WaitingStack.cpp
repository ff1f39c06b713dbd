/*
 * Keeps pending transitions in one vector, interning each edge array as it enters and handing back
 * the newest first.
 */
#include "verifier/WaitingStack.h"

namespace verifier {

bool WaitingStack::put(search::TransitionItem* item) {
    if (item->second.isEmpty()) return true;
    pairs_.emplace_back(item->first, model::internEdgeArray(item->second));
    return true;
}

bool WaitingStack::tryGet(search::TransitionItem* out) {
    // When empty, `out` keeps its old contents.
    if (pairs_.empty()) return false;
    *out = pairs_.back();
    pairs_.pop_back();
    return true;
}

std::unique_ptr<WaitingStack> makeWaitingStack() { return std::make_unique<WaitingStack>(); }

}  // namespace verifier
