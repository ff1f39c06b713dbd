#pragma once

// The transitions of a client's state, as getTransitions answers them: a
// small pipeline (transition filter, copy filter, SourceFilter, successor
// filter, delay filter, PrintTransitionSink) writes every enabled transition
// with its source part and successor, or without successor when the
// successor is empty, and the deadlock predicate writes the deadlocked parts.

#include <iosfwd>

#include "model/HeldState.h"
#include "model/System.h"
#include "search/TransitionItem.h"

namespace server {

// Where the transition pipeline writes, and in which zone form.
struct StatePrinter {
    std::ostream& out;
    int zoneFormat;
};

// Takes a transition (a state of its own and the edges), cuts the state by
// the edges' clock guards and hands a copy on. When the copy is refused (no
// successor) it writes "2", the source part, the edges and "." itself. A
// transition whose clock guards fail is dropped without a word. The state is
// back in its pool whichever way `put` ends, an exception included.
class SourceFilter : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    explicit SourceFilter(StatePrinter printer) : printer_(printer) {}

    bool put(search::TransitionItem* item) override;

    // The source part of the transition being passed on; null otherwise.
    const model::GlobalState* source() const { return source_; }
    const StatePrinter& printer() const { return printer_; }

private:
    StatePrinter printer_;
    const model::GlobalState* source_ = nullptr;
};

// The end of the pipeline: writes "0", the source part its SourceFilter
// holds, the edges and the successor, and gives the successor back.
class PrintTransitionSink : public search::TransitionSink {
public:
    explicit PrintTransitionSink(const SourceFilter& source) : source_(source) {}

    bool put(search::TransitionItem* item) override;

private:
    const SourceFilter& source_;
};

// Writes the body of getTransitions' reply for `state` (taken over): per
// enabled transition "0" with source part, edges and successor, or "2" with
// source part and edges; per deadlocked part "1" and the part; then ".". A
// state whose zone is empty has neither. When an expression cannot be
// evaluated, "3" replaces whatever was still to come. Any other failure
// (a deadlock diagram too large, a zone beyond the zone library, out of
// memory) passes on, with what was written incomplete; the caller discards
// it. Every state is back in its pool however it ends.
void writeTransitions(std::ostream& out, model::System& system, model::HeldState state, int zoneFormat);

}  // namespace server
