#include "search/trace/TraceStoreFilter.h"

#include "base/Bug.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

void TraceStoreFilter::setProperty(const char* key, const void* value) {
    if (key == keys::TRACESTORE) store_ = keys::TRACESTORE.read(value);
}

bool TraceStoreFilter::put(TransitionItem* item) {
    GlobalState* state = item->first;
    try {
        if (!store_) throw Bug("TraceStoreFilter used without a trace store");
        state->setTraceIndex(store_->push(item->second, state->traceIndex()));
    } catch (...) {
        state->release();
        throw;
    }
    bool accepted = output->put(item);
    if (!accepted) store_->popLast();
    return accepted;
}

TraceStoreFilter* makeTraceStoreFilter() { return new TraceStoreFilter; }

}  // namespace search
