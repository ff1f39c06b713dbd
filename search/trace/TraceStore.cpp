/*
 * Keeps parent-linked records in fixed blocks and rebuilds a run by climbing from its last record,
 * adding each step at the front so that the trace reads forwards.
 */
#include "search/trace/TraceStore.h"

#include "base/Bug.h"

using namespace model;

using base::Bug;

namespace search {

int MemoryTraceStore::push(ConstEdgeArray step, int parent) {
    // Parents come before their children, so every walk up ends at a root.
    if (parent < -1 || parent >= size()) throw Bug("Trace store parent %d out of range", parent);
    const auto i = static_cast<size_t>(size_);
    // Record 1024 gives 1024 / 1024 = 1, equal to a block count of 1, so a second block is added.
    // Blocks stay after popLast, and a later push overwrites the freed slot.
    if (i / kRecordsPerBlock == blocks_.size()) blocks_.push_back(std::make_unique<Record[]>(kRecordsPerBlock));
    blocks_[i / kRecordsPerBlock][i % kRecordsPerBlock] = {step, parent};
    return size_++;
}

TraceHandle MemoryTraceStore::createTrace(int index) {
    if (!holds(index)) return TraceHandle(new NullTrace);
    auto* trace = new MTSTrace;
    TraceHandle handle(trace);
    // A root record ends the walk without adding its step, so a root's own index gives an empty
    // trace.
    for (int record = index; at(record).parent != -1;) {
        const Record& step = at(record);
        trace->pushFront(step.step);
        record = step.parent;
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
        const Record& step = at(record);
        // A root met here means that `from` is no ancestor of `to`; going on would make record -1
        // and index outside the blocks.
        if (step.parent == -1) throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        trace->pushFront(step.step);
        record = step.parent;
    } while (record != from);
    trace->reset();
    return handle;
}

}  // namespace search
