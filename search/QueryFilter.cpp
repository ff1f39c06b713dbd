#include "search/QueryFilter.h"

#include <exception>

#include "model/DisjunctiveForm.h"
#include "model/GlobalTables.h"
#include "model/HeldState.h"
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
    // Passes the state as the clause cut it, then the other parts a clause
    // asked part by part holds in (see holdsInParts).
    const auto passParts = [&] {
        bool goOn = pass(state);
        while (goOn && !moreParts_.empty()) {
            zones::copyWords(zone.bounds(), moreParts_.back().data(), words);
            moreParts_.pop_back();
            goOn = pass(state);
        }
        moreParts_.clear();
        return goOn;
    };
    for (size_t clause = 0; clause < last; ++clause) {
        zones::copyWords(savedBounds_.data(), zone.bounds(), words);
        const bool held = holds(clause, state, pastTheRange);
        passed = passed || held;
        const bool goOn = !held || passParts();
        zones::copyWords(zone.bounds(), savedBounds_.data(), words);
        if (!goOn) return;
    }
    if (holds(last, state, pastTheRange)) {
        passParts();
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
        switch (holdsInParts(clause, state)) {
            case Loosened::kHolds:
                return true;
            case Loosened::kFails:
                return false;
            case Loosened::kPastTheWord:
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

QueryFilter::Loosened QueryFilter::holdsInParts(size_t clause, GlobalState* state) {
    zones::region& zone = state->zone();
    const int dim = zone.dimension();
    const size_t words = static_cast<size_t>(dim) * static_cast<size_t>(dim);
    // The zone holds the state cut by the clause's atoms up to the one that
    // left the word, unclosed; closed in 64 bits, it is that cut exactly.
    zones::WideZone exact(zone.bounds(), dim);
    if (!exact.close()) return Loosened::kFails;
    const std::vector<zones::raw_t> asCut(zone.bounds(), zone.bounds() + words);
    // Each part of the cut at the largest constant of the model and the
    // formula, its clocks above the constant freed, holds only valuations
    // that every atom answers for as for one of the part's, at the same
    // time (see forEachPartAtTheCeiling); and the clause's own cuts, whose
    // constants lie within the ceiling, keep it in the word.
    std::vector<std::vector<zones::raw_t>> held;
    bool pastTheWord = false;
    try {
        forEachPartAtTheCeiling(exact, *loosenedAbove_, model::ClockInfo::hiddenClock(), HiddenClock::kKept,
                                [&](const zones::WideZone&, const zones::raw_t* question) {
                                    if (pastTheWord) return;
                                    zones::copyWords(zone.bounds(), question, words);
                                    try {
                                        if (atomsHold(clause, state))
                                            held.emplace_back(zone.bounds(), zone.bounds() + words);
                                    } catch (const ClockBoundsTooLarge&) {
                                        pastTheWord = true;
                                    }
                                });
    } catch (const zones::BoundOverflow&) {
        // A fastest trace's time past the top with a clock below the
        // ceiling: the part is late.
        pastTheWord = true;
    }
    if (pastTheWord) {
        // Asked as without parts, from the zone as the cut left it.
        zones::copyWords(zone.bounds(), asCut.data(), words);
        return Loosened::kPastTheWord;
    }
    if (held.empty()) return Loosened::kFails;
    zones::copyWords(zone.bounds(), held.front().data(), words);
    moreParts_.assign(held.begin() + 1, held.end());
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
