/*
 * Answers the deadlock atom and its negation by handing symbolic states to a DeadlockHelper.
 * Evaluating asks the helper a yes-or-no question, while filtering swaps each list entry for the
 * parts the helper computes. Negating either atom passes the same helper on, so only the
 * constructor that takes a system sets one up.
 */
#include "search/deadlock/DeadlockExpr.h"

#include <functional>
#include <ostream>

#include "base/Bug.h"
#include "model/PublicState.h"
#include "search/deadlock/DeadlockStates.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

namespace {

GlobalState* symbolicState(PublicState* state) {
    GlobalState* global = state->globalState();
    if (global == nullptr) throw Bug("The deadlock predicate needs a symbolic state");
    return global;
}

}  // namespace

CDDDeadlockExpr::CDDDeadlockExpr(const base::Handle<System>& system) : helper_(new DeadlockHelper) {
    base::setOption(*helper_, keys::SYSTEM, system.get());
    helper_->init();
}

base::Handle<TCTLExpression> CDDDeadlockExpr::negate() {
    return base::Handle<TCTLExpression>(new NotDeadlockExpr(helper_.get()));
}

bool CDDDeadlockExpr::evaluate(PublicState* state) { return helper_->hasDeadlockedPart(symbolicState(state)); }

void CDDDeadlockExpr::filter(std::list<GlobalState*>& states) {
    const PartsOf deadlocked = std::bind_front(&DeadlockHelper::deadlockedZones, helper_.get());
    // The loop moves on only through the position replaceByParts returns, because the entry at
    // hand may be gone afterwards.
    for (auto position = states.begin(); position != states.end();)
        position = replaceByParts(states, position, deadlocked);
}

void NotDeadlockExpr::print(std::ostream& out) const { out << "not deadlock"; }

base::Handle<TCTLExpression> NotDeadlockExpr::negate() {
    return base::Handle<TCTLExpression>(new CDDDeadlockExpr(helper_.get()));
}

// This is not the opposite of the deadlock atom's answer: a state with both deadlocked and live
// valuations satisfies both.
bool NotDeadlockExpr::evaluate(PublicState* state) { return helper_->hasLivePart(symbolicState(state)); }

void NotDeadlockExpr::filter(std::list<GlobalState*>& states) {
    const PartsOf live = std::bind_front(&DeadlockHelper::liveZones, helper_.get());
    for (auto position = states.begin(); position != states.end();)
        position = replaceByParts(states, position, live);
}

}  // namespace search
