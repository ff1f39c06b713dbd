#include "verifier/WaitingStack.h"

#include <algorithm>

#include "model/Edge.h"

namespace verifier {

namespace {

bool loopsInPlace(model::ConstEdgeArray edges) {
    for (const model::Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        if ((*edge)->source() != (*edge)->target() || !(*edge)->writtenVariables().empty()) return false;
    return true;
}

}  // namespace

bool WaitingStack::put(search::TransitionItem* item) {
    if (!item->second.isEmpty()) {
        pairs_.emplace_back(item->first, model::internEdgeArray(item->second));
        return true;
    }
    // The source's pairs are the last ones; the loops among them go on top,
    // each kind in its order. In place (a state has few transitions): a
    // partition that kept the order would ask for a buffer.
    auto first = pairs_.end();
    while (first != pairs_.begin() && (first - 1)->first == item->first) --first;
    auto elsewhere = first;
    for (auto pair = first; pair != pairs_.end(); ++pair) {
        if (loopsInPlace(pair->second)) continue;
        std::rotate(elsewhere, pair, pair + 1);
        ++elsewhere;
    }
    return true;
}

bool WaitingStack::tryGet(search::TransitionItem* out) {
    if (pairs_.empty()) return false;
    *out = pairs_.back();
    pairs_.pop_back();
    return true;
}

std::unique_ptr<WaitingStack> makeWaitingStack() { return std::make_unique<WaitingStack>(); }

}  // namespace verifier
