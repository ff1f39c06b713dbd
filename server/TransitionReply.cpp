/*
 * Answers which transitions a state has and which parts of it are deadlocked: a copy goes through
 * a filter pipeline, then the state itself goes to the deadlock predicate. SourceFilter publishes
 * the cut source state just before it calls downstream, and PrintTransitionSink reads it during
 * that same call. The result of the call tells SourceFilter whether a successor was written or it
 * has to write the transition itself.
 */
#include "server/TransitionReply.h"

#include <memory>
#include <ostream>

#include "model/RuntimeError.h"
#include "pipeline/ConnectableCollection.h"
#include "search/deadlock/DeadlockExpr.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"
#include "server/StateOutput.h"

using namespace model;

namespace server {

bool SourceFilter::put(search::TransitionItem* item) {
    HeldState source(item->first);
    const ConstEdgeArray edges = item->second;
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        if (!(*edge)->applyClockGuard(source.get())) return false;
    // The item handed on ends up as the successor, so it gets a copy and the cut source stays
    // intact for printing.
    search::TransitionItem successor(source->copy(), edges);
    source_ = source.get();
    bool accepted = false;
    try {
        accepted = output->put(&successor);
    } catch (...) {
        // Cleared on this exit too, since the state behind the pointer goes back to its pool when
        // put ends.
        source_ = nullptr;
        throw;
    }
    source_ = nullptr;
    if (accepted) return true;
    printer_.out << "2\n";
    printState(printer_.out, *source, printer_.zoneFormat);
    printEdges(printer_.out, edges);
    return false;
}

bool PrintTransitionSink::put(search::TransitionItem* item) {
    HeldState successor(item->first);
    const StatePrinter& printer = source_.printer();
    printer.out << "0\n";
    printState(printer.out, *source_.source(), printer.zoneFormat);
    printEdges(printer.out, item->second);
    printState(printer.out, *successor, printer.zoneFormat);
    return true;
}

namespace {

// A first diagonal entry below (<= 0) would make the reference clock less than itself, which no
// valuation satisfies.
bool isEmpty(const GlobalState& state) { return state.zone().bounds()[0] < zones::kLeZero; }

void writeEnabledTransitions(StatePrinter printer, System& system, const GlobalState& state) {
    pipeline::ConnectableCollection members;
    auto* successor = members.add(search::makeSuccessorFilter());
    auto* transitions = members.add(search::makeTransitionFilter());
    auto* copies = members.add(search::makeLazyCopyFilter());
    auto* source = members.add(std::make_unique<SourceFilter>(printer));
    auto* sink = members.add(std::make_unique<PrintTransitionSink>(*source));
    auto* delay = members.add(search::makeDelayFilter());
    transitions->connect(copies);
    copies->connect(source);
    source->connect(successor);
    successor->connect(delay);
    delay->connect(sink);
    base::setOption(members, search::keys::SYSTEM, &system);
    members.init();
    // Passes a copy because the caller still needs the state for the deadlock predicate.
    transitions->put(state.copy());
    members.finish();
}

void writeDeadlockedParts(StatePrinter printer, System& system, HeldState state) {
    base::Handle<search::CDDDeadlockExpr> deadlock(new search::CDDDeadlockExpr(base::Handle<System>(&system)));
    HeldStates parts;
    parts.push(state.handOver());
    // Rewrites the list in place: the whole state goes in, its deadlocked parts come out.
    deadlock->filter(parts.list());
    for (GlobalState* part : parts.list()) {
        printer.out << "1\n";
        printState(printer.out, *part, printer.zoneFormat);
    }
}

}  // namespace

void writeTransitions(std::ostream& out, System& system, HeldState state, int zoneFormat) {
    const StatePrinter printer{out, zoneFormat};
    if (!isEmpty(*state)) {
        try {
            writeEnabledTransitions(printer, system, *state);
            // Has to come second, since it takes over the state that the call above reads.
            writeDeadlockedParts(printer, system, std::move(state));
        } catch (const CannotEvaluateExpression&) {
            out << "3\n";
        }
    }
    out << ".\n";
}

}  // namespace server
