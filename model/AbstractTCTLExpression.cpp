/*
 * Default bodies that let a formula defining only `evaluate` prune a state list and stand as a
 * single atom of a disjunctive form.
 */
#include "model/AbstractTCTLExpression.h"

#include "model/GlobalState.h"

namespace model {

void AbstractTCTLExpression::filter(std::list<GlobalState*>& states) {
    for (auto state = states.begin(); state != states.end();) {
        if (evaluate(*state)) {
            ++state;
        } else {
            (*state)->release();
            // erase returns the following state, so this branch must not step the iterator itself.
            state = states.erase(state);
        }
    }
}

void AbstractTCTLExpression::toDNF(std::vector<Clause>& clauses) {
    clauses.push_back(Clause{TCTLExpressionHandle(this)});
}

}  // namespace model
