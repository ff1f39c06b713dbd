/*
 * Walks two step sequences as one, leaving out an empty side so that both parts of a concatenation
 * hold at least one step.
 */
#include "search/trace/Trace.h"

#include <utility>

#include "search/TransitionItem.h"

using namespace model;

namespace search {

ConstEdgeArray NullTrace::current() { return emptyEdgeArray(); }

ConcatTrace::ConcatTrace(TraceHandle first, TraceHandle second)
    : first_(std::move(first)), second_(std::move(second)) {
    reset();
}

void ConcatTrace::reset() {
    first_->reset();
    second_->reset();
    part_ = first_;
}

// The second part already stands on its first step, since reset rewinds both. With lengths 2 and
// 1, the second call switches to it and the third clears part_.
void ConcatTrace::next() {
    if (!part_) return;
    part_->next();
    if (!part_->atEnd()) return;
    if (part_ == first_)
        part_ = second_;
    else
        part_.reset();
}

TraceHandle concatTraces(TraceHandle first, TraceHandle second) {
    if (first->length() == 0) return second;
    if (second->length() == 0) return first;
    return TraceHandle(new ConcatTrace(std::move(first), std::move(second)));
}

}  // namespace search
