#include "search/QueryFilter.h"

#include "model/DisjunctiveForm.h"
#include "model/HeldState.h"
#include "search/JobOptionKeys.h"
#include "search/LateStates.h"
#include "zones/Words.h"

using namespace model;

namespace search {

void QueryFilter::setProperty(const char* key, const void* value) {
    if (key == keys::LATE_STATES) lateStates_ = keys::LATE_STATES.read(value);
    if (key != keys::EXPRESSION) return;
    clauses_.clear();
    confirmations_.clear();
    if (value == nullptr) return;
    appendDisjunctiveForm(*keys::EXPRESSION.read(value), clauses_);
    confirmations_.reserve(clauses_.size());
    for (const TCTLExpression::Clause& clause : clauses_) confirmations_.push_back(confirmationOf(clause));
}

QueryFilter::Confirmation QueryFilter::confirmationOf(const TCTLExpression::Clause& clause) {
    Confirmation confirmation;
    int withoutZone = 0;
    bool cutAfter = false;
    for (size_t k = 0; k < clause.size(); ++k) {
        if (!clause[k]->isConvex()) {
            ++withoutZone;
            confirmation.atom = static_cast<uint32_t>(k);
        } else if (withoutZone > 0 && !clause[k]->isDiscrete()) {
            cutAfter = true;
        }
    }
    if (withoutZone > 1)
        confirmation.kind = Confirmation::kByParts;
    else if (withoutZone == 1 && cutAfter)
        confirmation.kind = Confirmation::kAskAgain;
    return confirmation;
}

template <class Pass>
void QueryFilter::forSatisfiedClauses(GlobalState* state, Pass pass) {
    if (clauses_.empty()) return;
    zones::region& zone = state->zone();
    const size_t words = static_cast<size_t>(zone.dimension()) * static_cast<size_t>(zone.dimension());
    if (clauses_.size() > 1 && savedBounds_.size() < words) savedBounds_.resize(words);
    const size_t last = clauses_.size() - 1;
    for (size_t clause = 0; clause < last; ++clause) {
        zones::copyWords(savedBounds_.data(), zone.bounds(), words);
        const bool goOn = !holds(clause, state) || pass(state);
        zones::copyWords(zone.bounds(), savedBounds_.data(), words);
        if (!goOn) return;
    }
    if (holds(last, state)) pass(state);
}

bool QueryFilter::put(GlobalState* state) {
    HeldState held(state);
    forSatisfiedClauses(state, [this](GlobalState* part) {
        output->put(part);
        return true;
    });
    return true;
}

bool QueryFilter::satisfiedBySome(const GlobalState& state) {
    HeldState copy(state.copy());
    bool satisfied = false;
    forSatisfiedClauses(copy.get(), [&satisfied](GlobalState*) {
        satisfied = true;
        return false;
    });
    return satisfied;
}

bool QueryFilter::holds(size_t clause, GlobalState* state) {
    if (lateStates_ == nullptr) return atomsHold(clause, state);
    try {
        return atomsHold(clause, state);
    } catch (const ClockBoundsTooLarge&) {
        // A deadlock atom never cuts the zone: one that throws leaves it as
        // it was, within the range, and the exception goes on; a search
        // that measures no time never leaves a question out.
        if (!lateStates_->measuresTime() || !lateStates_->leaveOut(*state)) throw;
        return false;
    }
}

bool QueryFilter::atomsHold(size_t clause, GlobalState* state) {
    const TCTLExpression::Clause& atoms = clauses_[clause];
    for (const base::Handle<TCTLExpression>& atom : atoms)
        if (!atom->evaluate(state)) return false;
    const Confirmation& confirmation = confirmations_[clause];
    switch (confirmation.kind) {
        case Confirmation::kNone:
            return true;
        case Confirmation::kAskAgain:
            return atoms[confirmation.atom]->evaluate(state);
        case Confirmation::kByParts:
            return confirmedByParts(atoms, state);
    }
    return true;
}

bool QueryFilter::confirmedByParts(const TCTLExpression::Clause& clause, GlobalState* state) {
    HeldStates parts;
    parts.push(state->copy());
    for (const base::Handle<TCTLExpression>& atom : clause) {
        if (atom->isConvex()) continue;
        atom->filter(parts.list());
        if (parts.list().empty()) return false;
    }
    return true;
}

std::unique_ptr<QueryFilter> makeQueryFilter() { return std::make_unique<QueryFilter>(); }

}  // namespace search
