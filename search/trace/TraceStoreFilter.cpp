/*
 * Records each item's transition before passing the item on, and takes the record back on refusal.
 */
#include "search/trace/TraceStoreFilter.h"

#include "base/Bug.h"
#include "model/HeldState.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

void TraceStoreFilter::setProperty(const char* key, const void* value) {
    if (key == keys::TRACESTORE) store_ = keys::TRACESTORE.read(value);
}

bool TraceStoreFilter::put(TransitionItem* item) {
    HeldState state(item->first);
    if (!store_) throw Bug("TraceStoreFilter used without a trace store");
    // The old trace index is read as the parent before the new record's number replaces it.
    state->setTraceIndex(store_->push(item->second, state->traceIndex()));
    item->first = state.handOver();
    bool accepted = output->put(item);
    // Removes the newest record, so a refusing output must leave no record of its own on top.
    if (!accepted) store_->popLast();
    return accepted;
}

std::unique_ptr<TraceStoreFilter> makeTraceStoreFilter() { return std::make_unique<TraceStoreFilter>(); }

}  // namespace search
