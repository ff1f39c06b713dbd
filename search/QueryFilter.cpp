#include "search/QueryFilter.h"

#include <exception>

#include "model/DisjunctiveForm.h"
#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "model/RegionRecorder.h"
#include "search/JobOptionKeys.h"
#include "search/LateStates.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "zones/BoundOverflow.h"
#include "zones/WideZone.h"
#include "zones/Words.h"

using namespace model;

namespace search {

void QueryFilter::setProperty(const char* key, const void* value) {
    if (key == keys::LATE_STATES) lateStates_ = keys::LATE_STATES.read(value);
    if (key == keys::LOOSENED_QUESTIONS) loosenedAbove_ = keys::LOOSENED_QUESTIONS.read(value);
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
    std::exception_ptr pastTheRange;
    bool passed = false;
    for (size_t clause = 0; clause < last; ++clause) {
        zones::copyWords(savedBounds_.data(), zone.bounds(), words);
        const bool held = holds(clause, state, pastTheRange);
        passed = passed || held;
        const bool goOn = !held || pass(state);
        zones::copyWords(zone.bounds(), savedBounds_.data(), words);
        if (!goOn) return;
    }
    if (holds(last, state, pastTheRange)) {
        pass(state);
        return;
    }
    // Where no clause holds within the range but one holds past it, the
    // state is one the zone library cannot hold: the caller meets the limit
    // as it would have without the second question.
    if (!passed && pastTheRange) std::rethrow_exception(pastTheRange);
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

bool QueryFilter::holds(size_t clause, GlobalState* state, std::exception_ptr& pastTheRange) {
    try {
        return atomsHold(clause, state);
    } catch (const ClockBoundsTooLarge&) {
        return holdsWithinTheRange(clause, state, pastTheRange);
    }
}

bool QueryFilter::holdsWithinTheRange(size_t clause, GlobalState* state, std::exception_ptr& pastTheRange) {
    // A deadlock atom never cuts the zone: one that throws leaves it as it
    // was, within the range. A search that measures time leaves out a state
    // whose every valuation comes later than the range reaches; one that
    // measures none never leaves a question out.
    const std::exception_ptr thrown = std::current_exception();
    if (loosenedAbove_ != nullptr) {
        switch (holdsLoosened(clause, state)) {
            case Loosened::kHolds:
                return true;
            case Loosened::kFails:
                return false;
            case Loosened::kLate:
                break;
        }
    }
    if (lateStates_ != nullptr && lateStates_->measuresTime() && lateStates_->leaveOut(*state)) return false;
    // The state itself lies within the range; the clause's cut of it left
    // the word. It is asked again of the valuations within the range, where
    // no cut can leave the word. Where it holds there, the part it cuts is
    // the state to pass on, and that part is what leaves the word. Where it
    // holds only past the range, another clause may still hold within it:
    // the exception waits for the other clauses' answers. The zone holds
    // the state cut by the atoms made before the one that left the word, and
    // by that one in part, unclosed: a cut of the state by the clause's own
    // constraints, which asking the clause again makes whole.
    if (cutToTheRange(state->zone()) && atomsHold(clause, state)) std::rethrow_exception(thrown);
    if (!pastTheRange) pastTheRange = thrown;
    return false;
}

QueryFilter::Loosened QueryFilter::holdsLoosened(size_t clause, GlobalState* state) {
    zones::region& zone = state->zone();
    const int dim = zone.dimension();
    const TCTLExpression::Clause& atoms = clauses_[clause];
    // The zone holds the state cut by the clause's atoms up to the one that
    // left the word, unclosed; closed in 64 bits and cut there by every
    // clock atom of the clause, it is the clause's cut exactly.
    zones::WideZone exact(zone.bounds(), dim);
    if (!exact.close()) return Loosened::kFails;
    recorder_.restart(state);
    bool zoneless = false;
    for (const base::Handle<TCTLExpression>& atom : atoms) {
        if (!atom->isConvex())
            zoneless = true;
        else if (!atom->evaluate(&recorder_))
            return Loosened::kFails;
    }
    for (const zones::constraint_t& c : recorder_.constraints())
        if (!exact.constrain(c.i, c.j, c.bound)) return Loosened::kFails;
    std::vector<zones::raw_t> loosened(static_cast<size_t>(dim) * static_cast<size_t>(dim));
    try {
        loosenKeepingTheTime(exact, *loosenedAbove_, ClockInfo::hiddenClock(), loosened.data());
    } catch (const zones::BoundOverflow&) {
        // Every valuation of the cut comes later than the range reaches.
        if (lateStates_ != nullptr && lateStates_->measuresTime() && lateStates_->leaveOut(exact))
            return Loosened::kFails;
        return Loosened::kLate;
    }
    // Every valuation of the loosened cut answers the atoms without a zone
    // (whether it is deadlocked) as one of the cut's does, at no earlier
    // time: they are asked of it as of the cut.
    zones::copyWords(zone.bounds(), loosened.data(), loosened.size());
    if (!zoneless) return Loosened::kHolds;
    if (confirmations_[clause].kind == Confirmation::kByParts)
        return confirmedByParts(atoms, state) ? Loosened::kHolds : Loosened::kFails;
    for (const base::Handle<TCTLExpression>& atom : atoms)
        if (!atom->isConvex() && !atom->evaluate(state)) return Loosened::kFails;
    return Loosened::kHolds;
}

bool QueryFilter::cutToTheRange(zones::region& zone) {
    const int dim = zone.dimension();
    zones::WideZone within(zone.bounds(), dim);
    if (!within.close()) return false;
    // x_k <= 1073741822, the top of the range, for every clock.
    for (int k = 1; k < dim; ++k)
        if (!within.constrain(k, 0, zones::kMaxFinite)) return false;
    within.write(zone.bounds());
    return true;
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
