#pragma once

#include <list>
#include <vector>

#include "model/TCTLExpression.h"

namespace model {

// The common base of the concrete state formulas: default bodies for the two
// operations that most formulas answer through `evaluate` alone.
class AbstractTCTLExpression : public TCTLExpression {
public:
    // Evaluates the formula on every state in order; a state on which it is
    // false goes back to its pool and leaves the list. Since evaluation cuts
    // the zones, the states that stay satisfy the formula. An exception from
    // the evaluation passes on; the state it came from is still in the list
    // (possibly already changed), and every state in the list may be
    // released by the caller.
    void filter(std::list<GlobalState*>& states) override;
    // Appends one clause holding this formula.
    void toDNF(std::vector<Clause>& clauses) override;
};

}  // namespace model
