/*
 * Sends transitions one item behind its input: edges A, B and the end marker give (copy, A) when B
 * arrives, then (state, B) at the marker.
 */
#include "search/LazyCopyFilter.h"

using namespace model;

namespace search {

bool LazyCopyFilter::put(TransitionItem* item) {
    GlobalState* state = item->first;
    try {
        if (!item->second.isEmpty()) {
            if (!pending_.isEmpty()) {
                TransitionItem copy{state->copy(), pending_};
                output->put(&copy);
            }
            pending_ = internEdgeArray(item->second);
        } else if (!pending_.isEmpty()) {
            TransitionItem last{state, pending_};
            // `last` already carries the array, so the member is empty before the output runs.
            pending_ = emptyEdgeArray();
            output->put(&last);
        } else {
            state->release();
        }
    } catch (...) {
        pending_ = emptyEdgeArray();
        throw;
    }
    return true;
}

std::unique_ptr<LazyCopyFilter> makeLazyCopyFilter() { return std::make_unique<LazyCopyFilter>(); }

}  // namespace search
