#pragma once

#include <deque>

#include "base/Object.h"
#include "model/Edge.h"
#include "search/trace/Trace.h"

namespace search {

// A record of how every stored state was reached: record k holds the
// transition that produced a state and the number of the record of the state
// it came from (-1 in a root record). Records are numbered from 0 in push
// order; a state's trace index names its record, -1 for none.
class TraceStore : public base::Object {
public:
    // Appends a record and returns its number. The step must be permanent
    // (an interned edge array), or null in a root record; the parent is -1
    // or an existing record, else Bug.
    virtual int push(model::ConstEdgeArray step, int parent) = 0;
    // Removes the most recent record.
    virtual void popLast() = 0;
    // The steps from the root down to record `index`; a NullTrace for a
    // negative index or one beyond the store.
    virtual TraceHandle createTrace(int index) = 0;
    // The steps after record `from` down to record `to`, of which `from`
    // must be an ancestor. A NullTrace when they are equal, when `to` is
    // negative, or when either lies beyond the store; Bug "Invalid arguments
    // in call to MemoryTraceStore::createTrace" when the walk up from `to`
    // reaches a root first.
    virtual TraceHandle createTrace(int from, int to) = 0;
};

class MemoryTraceStore : public TraceStore {
public:
    int push(model::ConstEdgeArray step, int parent) override;
    void popLast() override { records_.pop_back(); }
    TraceHandle createTrace(int index) override;
    TraceHandle createTrace(int from, int to) override;

    int size() const { return static_cast<int>(records_.size()); }

private:
    struct Record {
        model::ConstEdgeArray step;
        int parent;
    };
    bool holds(int index) const { return index >= 0 && index < size(); }

    std::deque<Record> records_;
};

}  // namespace search
