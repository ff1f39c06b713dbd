#pragma once

#include <memory>
#include <vector>

#include "model/TCTLExpression.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"
#include "zones/Bound.h"

namespace search {

// Passes on the parts of a state that satisfy the property under
// verification: once per satisfied clause of the property's disjunctive
// normal form, in clause order, each time with the zone cut to that clause
// (atoms evaluated in order, stopping at the first false one). The zone is
// restored between clauses. The filter keeps the state across its passes and
// releases it at the end, also when the output throws, so the output copies
// what it keeps. `put` always answers true; the output's answers are
// ignored. A filter without clauses passes nothing.
//
// Key: keys::EXPRESSION (the property's TCTLExpression) replaces the clauses;
// a form of too many clauses throws RuntimeError (appendDisjunctiveForm) and
// leaves none.
class QueryFilter : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
    void setProperty(const char* key, const void* value) override;
    bool put(model::GlobalState* state) override;

private:
    void passSatisfyingParts(model::GlobalState* state);
    bool holds(const model::TCTLExpression::Clause& clause, model::GlobalState* state);

    std::vector<model::TCTLExpression::Clause> clauses_;
    // The zone bounds saved before a clause that is not the last, grown to
    // the largest zone seen.
    std::vector<zones::raw_t> savedBounds_;
};

std::unique_ptr<QueryFilter> makeQueryFilter();

}  // namespace search
