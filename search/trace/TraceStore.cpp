#include "search/trace/TraceStore.h"

#include "base/Bug.h"

using namespace model;

using base::Bug;

namespace search {

int MemoryTraceStore::push(ConstEdgeArray step, int parent) {
    // Parents come before their children, so every walk up ends at a root.
    if (parent < -1 || parent >= size()) throw Bug("Trace store parent %d out of range", parent);
    records_.push_back({step, parent});
    return size() - 1;
}

TraceHandle MemoryTraceStore::createTrace(int index) {
    if (!holds(index)) return TraceHandle(new NullTrace);
    auto* trace = new MTSTrace;
    TraceHandle handle(trace);
    for (int record = index; records_[static_cast<size_t>(record)].parent != -1;) {
        const Record& at = records_[static_cast<size_t>(record)];
        trace->pushFront(at.step);
        record = at.parent;
    }
    trace->reset();
    return handle;
}

TraceHandle MemoryTraceStore::createTrace(int from, int to) {
    if (from == to || !holds(to) || from >= size()) return TraceHandle(new NullTrace);
    auto* trace = new MTSTrace;
    TraceHandle handle(trace);
    int record = to;
    do {
        const Record& at = records_[static_cast<size_t>(record)];
        if (at.parent == -1) throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        trace->pushFront(at.step);
        record = at.parent;
    } while (record != from);
    trace->reset();
    return handle;
}

}  // namespace search
