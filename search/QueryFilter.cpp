#include "search/QueryFilter.h"

#include "model/DisjunctiveForm.h"
#include "model/HeldState.h"
#include "search/JobOptionKeys.h"
#include "zones/Words.h"

using namespace model;

namespace search {

void QueryFilter::setProperty(const char* key, const void* value) {
    if (key != keys::EXPRESSION) return;
    clauses_.clear();
    if (value != nullptr) appendDisjunctiveForm(*keys::EXPRESSION.read(value), clauses_);
}

bool QueryFilter::put(GlobalState* state) {
    HeldState held(state);
    passSatisfyingParts(state);
    return true;
}

void QueryFilter::passSatisfyingParts(GlobalState* state) {
    if (clauses_.empty()) return;
    zones::region& zone = state->zone();
    const size_t words = static_cast<size_t>(zone.dimension()) * static_cast<size_t>(zone.dimension());
    if (clauses_.size() > 1 && savedBounds_.size() < words) savedBounds_.resize(words);
    const size_t last = clauses_.size() - 1;
    for (size_t clause = 0; clause < last; ++clause) {
        zones::copyWords(savedBounds_.data(), zone.bounds(), words);
        if (holds(clauses_[clause], state)) output->put(state);
        zones::copyWords(zone.bounds(), savedBounds_.data(), words);
    }
    if (holds(clauses_[last], state)) output->put(state);
}

bool QueryFilter::holds(const TCTLExpression::Clause& clause, GlobalState* state) {
    for (const base::Handle<TCTLExpression>& atom : clause)
        if (!atom->evaluate(state)) return false;
    return true;
}

std::unique_ptr<QueryFilter> makeQueryFilter() { return std::make_unique<QueryFilter>(); }

}  // namespace search
