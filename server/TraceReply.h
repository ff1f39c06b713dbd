#pragma once

// The diagnostic trace that follows the verdict of modelCheck.

#include <iosfwd>

#include "model/TCTLExpression.h"
#include "verifier/Path.h"

namespace server {

// The formula that picks, among the replayed runs of a job's trace, the one
// to show: for E<> and E[] the property's state formula, for A[] and A<> its
// negation (the counterexample ends where the formula fails), for leads-to
// none (the first run).
model::TCTLExpressionHandle traceFormula(int propertyType, const model::TCTLExpressionHandle& stateFormula);

// Writes the run that ends in `last`: a line with the number of steps of the
// whole trace and of its loop (0 without one), the first state, then per
// step the edges and the state they lead to, and a final ".". States are
// always written in the minimal form. Links the run forward
// (Path::linkBackwards).
void printTrace(std::ostream& out, verifier::Path& last, int length, int loopLength);

}  // namespace server
