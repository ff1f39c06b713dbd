#pragma once

#include <cstddef>
#include <memory>
#include <vector>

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

// Keeps its records in blocks of kRecordsPerBlock, so that a search that
// records every state it stores allocates once per a thousand states.
class MemoryTraceStore : public TraceStore {
public:
    int push(model::ConstEdgeArray step, int parent) override;
    void popLast() override { --size_; }
    TraceHandle createTrace(int index) override;
    TraceHandle createTrace(int from, int to) override;

    int size() const { return size_; }

private:
    struct Record {
        model::ConstEdgeArray step;
        int parent;
    };
    static constexpr size_t kRecordsPerBlock = 1024;
    bool holds(int index) const { return index >= 0 && index < size(); }
    const Record& at(int index) const {
        const auto i = static_cast<size_t>(index);
        return blocks_[i / kRecordsPerBlock][i % kRecordsPerBlock];
    }

    // kRecordsPerBlock records each, the last filled up to size_.
    std::vector<std::unique_ptr<Record[]>> blocks_;
    int size_ = 0;
};

}  // namespace search
