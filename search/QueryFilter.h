#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "model/RegionRecorder.h"
#include "model/TCTLExpression.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"
#include "zones/Bound.h"
#include "zones/Region.h"

namespace search {

class LateStates;

// Passes on the parts of a state that satisfy the property under
// verification: once per satisfied clause of the property's disjunctive
// normal form, in clause order, each time with the zone cut to that clause
// (atoms evaluated in order, stopping at the first false one). The zone is
// restored between clauses.
//
// An atom whose valuations form no zone (`deadlock` and its negation)
// answers whether the zone as cut so far holds one of them, but cannot cut
// the zone to them. A clause where a clock atom follows such an atom, or
// with two of them, is therefore confirmed once its atoms hold: the one such
// atom is asked again on the zone the whole clause has cut, or several of
// them cut a copy of that state into parts in turn, and some part must be
// left. So a clause holds exactly when one valuation satisfies all of its
// atoms, whatever their order; the state passed on is cut by its convex
// atoms only. The filter keeps the state across its passes and
// releases it at the end, also when the output throws, so the output copies
// what it keeps. `put` always answers true; the output's answers are
// ignored. A filter without clauses passes nothing.
//
// Keys: keys::EXPRESSION (the property's TCTLExpression) replaces the
// clauses; a form of too many clauses throws RuntimeError
// (appendDisjunctiveForm) and leaves none. keys::LATE_STATES (null for none):
// where a clause's clock atoms take the zone past the zone library's range
// and the search leaves out the states past it, a part whose time lies past
// it does not satisfy the clause. keys::LOOSENED_QUESTIONS (null for none):
// where a clause's cut of a state takes the zone past the range, the clause
// is asked of that cut made exactly, in 64 bits, loosened above the
// constant given with the time kept (see holdsLoosened), which answers as
// the exact cut does, at one closure's cost however many clocks lie on
// either side of the constant; where it holds, the loosened cut is passed
// on: it holds valuations the state does not, which answer every atom alike
// at no earlier time and with the same least time (the hidden clock keeps
// its lower bounds), and its locations, values and trace index are the
// state's. Without, or where every valuation of the cut is later than the
// range reaches (a late one), the clause is asked again of the
// state's valuations within the range only (every clock at most
// 1073741822): one that holds for some passes the exception on, as the
// part it cuts, the state to pass on, leaves the word; one that holds for
// none of them does not hold where another clause does, since what it
// holds past the range is no state the server can report. Where no clause
// holds within the range, the first such exception is passed on: the state
// has no part the server can report, and the caller meets the limit.
class QueryFilter : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
    void setProperty(const char* key, const void* value) override;
    bool put(model::GlobalState* state) override;

    // Whether put would pass anything on: whether one valuation of `state`
    // satisfies all atoms of some clause. `state` is left as it is (a copy
    // is cut) and nothing reaches the output, so a filter that is not
    // connected can answer it. Throws what the atoms throw.
    bool satisfiedBySome(const model::GlobalState& state);

private:
    // How a clause is confirmed after its atoms held in order.
    struct Confirmation {
        enum Kind : uint8_t { kNone, kAskAgain, kByParts } kind = kNone;
        // kAskAgain: the atom to ask again.
        uint32_t atom = 0;
    };
    static Confirmation confirmationOf(const model::TCTLExpression::Clause& clause);

    // Calls pass() with `state` cut to each satisfied clause in turn, the
    // zone restored between clauses, while pass() answers true.
    template <class Pass>
    void forSatisfiedClauses(model::GlobalState* state, Pass pass);
    // Whether clause `clause` holds. Where
    // the clause's cut leaves the zone library's range, whether it holds for
    // a valuation within the range (see the class comment): the exception
    // passed on where it does; false where not, the exception kept in
    // `pastTheRange` (if empty) and the zone left cut to the range.
    bool holds(size_t clause, model::GlobalState* state, std::exception_ptr& pastTheRange);
    // holds, called while the ClockBoundsTooLarge of the clause's cut is
    // handled. Out of line, off the path of every state.
    [[gnu::cold, gnu::noinline]] bool holdsWithinTheRange(size_t clause, model::GlobalState* state,
                                                          std::exception_ptr& pastTheRange);
    // How a clause asked loosened answers.
    enum class Loosened { kHolds, kFails, kLate };
    // Called while the ClockBoundsTooLarge of the clause's cut is handled,
    // with keys::LOOSENED_QUESTIONS given: the clause's clock atoms cut the
    // state's zone, as that cut left it, closed in 64 bits, and the cut is
    // loosened above the constant given, its least time kept
    // (search::loosenKeepingTheTime); the atoms without a zone are asked of
    // that. kHolds with the zone the loosened cut; kFails where the clause
    // holds for no valuation of the state, or the search leaves out the
    // cut as late (keys::LATE_STATES); kLate, with the zone as the cut left
    // it, where every valuation of the cut comes later than the range
    // reaches and nothing leaves it out.
    Loosened holdsLoosened(size_t clause, model::GlobalState* state);
    // Cuts `zone` (a matrix of finite bounds and no bound, closed or not,
    // as a cut that left the word leaves it) to its valuations whose every
    // clock is at most the top of the range, exactly, and closes it; false
    // where none is left, with `zone` as it was.
    static bool cutToTheRange(zones::region& zone);
    bool atomsHold(size_t clause, model::GlobalState* state);
    bool confirmedByParts(const model::TCTLExpression::Clause& clause, model::GlobalState* state);

    std::vector<model::TCTLExpression::Clause> clauses_;
    std::vector<Confirmation> confirmations_;
    // The zone bounds saved before a clause that is not the last, grown to
    // the largest zone seen.
    std::vector<zones::raw_t> savedBounds_;
    LateStates* lateStates_ = nullptr;
    // The constant above which a clause is asked loosened, null for none
    // (keys::LOOSENED_QUESTIONS).
    const int32_t* loosenedAbove_ = nullptr;
    // Records the clock atoms of a clause asked loosened.
    model::RegionRecorder recorder_;
};

std::unique_ptr<QueryFilter> makeQueryFilter();

}  // namespace search
