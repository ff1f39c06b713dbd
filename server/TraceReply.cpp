/*
 * Chooses the formula that selects a trace's run and writes that run through the printers of
 * StateOutput.
 */
#include "server/TraceReply.h"

#include <ostream>

#include "server/StateOutput.h"
#include "verifier/AbstractJob.h"

using namespace model;

namespace server {

namespace {

constexpr int kMinimalForm = 1;

}  // namespace

TCTLExpressionHandle traceFormula(int propertyType, const TCTLExpressionHandle& stateFormula) {
    switch (propertyType) {
        case verifier::kReachable:
        case verifier::kPossiblyAlways:
            return stateFormula;
        case verifier::kAlways:
        case verifier::kEventually:
            return stateFormula->negate();
        default:
            return {};
    }
}

void printTrace(std::ostream& out, verifier::Path& last, int length, int loopLength) {
    out << length << ' ' << loopLength << '\n';
    // Must come before the loop: it sets the successor links followed there and returns the run's
    // first node, which is printed without edges because no step leads to it.
    const verifier::Path* node = last.linkBackwards();
    printState(out, *node->state(), kMinimalForm);
    for (node = node->successor(); node != nullptr; node = node->successor()) {
        printEdges(out, node->edges());
        printState(out, *node->state(), kMinimalForm);
    }
    out << ".\n";
}

}  // namespace server
