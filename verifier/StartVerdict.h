#pragma once

// What a state's own valuations say about a state formula, without a search.

#include "model/GlobalState.h"
#include "model/TCTLExpression.h"

namespace verifier {

// Whether some valuation of `state` that the invariants of its locations
// allow satisfies `formula`. `state` is left as it is (the test works on a
// copy). Throws what evaluating the formula on the state throws
// (ClockBoundsTooLarge, CannotEvaluateExpression), with the copy given back
// to its pool.
bool someValuationSatisfies(const model::GlobalState& state, model::TCTLExpression& formula);

}  // namespace verifier
