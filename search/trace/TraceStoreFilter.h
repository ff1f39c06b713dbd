#pragma once

#include <memory>

#include "pipeline/Connectable.h"
#include "search/trace/TraceStore.h"
#include "search/TransitionItem.h"

namespace search {

// Records how each successor was reached: the item's transition goes into the
// trace store with the state's trace index as parent, and the state's trace
// index becomes the new record's number. When the output refuses the item
// (the successor was dropped further on) the record is removed again, so the
// store holds records only for states that went on. Answers the output's
// answer.
//
// Key: keys::TRACESTORE (the TraceStore; the filter holds a counted
// reference). The searches put this filter into the chain only when they
// were given a store.
class TraceStoreFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    void setProperty(const char* key, const void* value) override;
    bool put(TransitionItem* item) override;

private:
    base::Handle<TraceStore> store_;
};

std::unique_ptr<TraceStoreFilter> makeTraceStoreFilter();

}  // namespace search
