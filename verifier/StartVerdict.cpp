/*
 * Cuts a copy of the state by its invariants, then by the formula; any part left means yes.
 */
#include "verifier/StartVerdict.h"

#include "model/HeldState.h"

namespace verifier {

bool someValuationSatisfies(const model::GlobalState& state, model::TCTLExpression& formula) {
    model::HeldStates parts;
    parts.push(state.copy());
    if (!parts.list().front()->applyInvariants()) return false;
    formula.filter(parts.list());
    return !parts.list().empty();
}

}  // namespace verifier
