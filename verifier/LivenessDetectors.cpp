#include "verifier/LivenessDetectors.h"

#include <list>

#include "base/ScopeExit.h"
#include "model/HeldState.h"
#include "pipeline/Adapters.h"
#include "search/deadlock/DeadlockStates.h"
#include "search/deadlock/DeadlockedZones.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"

using namespace model;

namespace verifier {

namespace keys = search::keys;

namespace {

IndexPair sameIndexTwice(const GlobalState& state) { return {state.traceIndex(), state.traceIndex()}; }

// Whether no edge of the transition has a clock in its guard.
bool testsNoClock(ConstEdgeArray edges) {
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge) {
        const TCTLExpressionHandle& guard = (*edge)->clockGuard();
        if (guard && !guard->isDiscrete()) return false;
    }
    return true;
}

// The states of a list go back to their pool when the list goes.
struct ReleasedStates {
    std::list<GlobalState*> states;
    ~ReleasedStates() {
        for (GlobalState* state : states) state->release();
    }
};

}  // namespace

void UnboundednessDetector::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) system_ = keys::SYSTEM.read(value);
}

bool UnboundednessDetector::put(search::TransitionItem* item) {
    GlobalState& state = *item->first;
    if (search::timeMayPass(state) && state.isUnbounded()) {
        IndexPair pair = sameIndexTwice(state);
        output->put(&pair);
    }
    return true;
}

DeadlockDetector::DeadlockDetector() {
    successors_ = members.add(search::makeSuccessorFilter());
    auto* successorSink = members.add(
        pipeline::makeSinkAdapter<search::TransitionItem>([this](search::TransitionItem* item) { return onSuccessor(item); }));
    transitions_ = members.add(search::makeTransitionFilter());
    auto* transitionSink = members.add(pipeline::makeSinkAdapter<search::TransitionItem>(
        [this](search::TransitionItem* item) { return onTransition(item); }));
    // The state under test belongs to the liveness search's stack.
    transitions_->borrowStates(true);
    transitions_->connect(transitionSink);
    successors_->connect(successorSink);
}

DeadlockDetector::~DeadlockDetector() = default;

void DeadlockDetector::setProperty(const char* key, const void* value) {
    members.setProperty(key, value);
    if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
    } else if (key == keys::EXPRESSION) {
        TCTLExpression* formula = keys::EXPRESSION.read(value);
        outside_ = formula != nullptr ? formula->negate() : nullptr;
    }
}

void DeadlockDetector::finish() {
    members.finish();
    zones_.clear();
    guarded_.clear();
}

bool DeadlockDetector::put(search::TransitionItem* item) {
    GlobalState& state = *item->first;
    if (isDeadlocked(&state)) {
        IndexPair pair = sameIndexTwice(state);
        output->put(&pair);
    }
    return true;
}

bool DeadlockDetector::mayDelay() {
    if (mayDelay_ < 0) mayDelay_ = search::timeMayPass(*state_) ? 1 : 0;
    return mayDelay_ == 1;
}

bool DeadlockDetector::onTransition(search::TransitionItem* item) {
    if (item->second.isEmpty()) return free_;
    if (free_) return true;
    if (testsNoClock(item->second)) {
        free_ = true;
        return true;
    }
    guarded_.push_back(internEdgeArray(item->second));
    return false;
}

bool DeadlockDetector::onSuccessor(search::TransitionItem* item) {
    HeldState successor(item->first);
    if (!successor->applyInvariants()) return true;
    zones::region& zone = successor->zone();
    system_->preImage(state_, item->second, zone);
    // An empty pre-image takes nothing away; its matrix is no zone.
    if (search::hasEmptyMark(zone)) return true;
    zones_.addPreImage(zone.bounds());
    return true;
}

bool DeadlockDetector::isDeadlocked(GlobalState* state) {
    state_ = state;
    mayDelay_ = -1;
    guarded_.clear();
    free_ = false;
    // Nothing of one test is left for the next, whichever way it ends.
    auto reset = base::ScopeExit([this] {
        zones_.clear();
        state_ = nullptr;
    });
    if (search::hasEmptyMark(state->zone())) return false;

    HeldState delayed(state->copy());
    if (mayDelay()) {
        delayed->delay();
        delayed->applyInvariants();
    }
    // A guard offers its edge only where it meets the zone, and the state
    // may stop short of where waiting leads (at a clause of the formula, or
    // where the formula ends): an edge met only after waiting is taken from
    // here too, so the edges are asked of the zone waiting reaches, which
    // holds the state's own. Nothing of the state lies within its
    // invariants: only an edge whose guards test no clock leaves it.
    const bool stuck = search::hasEmptyMark(delayed->zone());
    if (transitions_->put(stuck ? state : delayed.get())) return false;
    ++diagramTests_;
    if (stuck) return true;
    return hasBlockedPart(state, std::move(delayed));
}

bool DeadlockDetector::hasBlockedPart(GlobalState* state, HeldState delayed) {
    const zones::region& reach = delayed->zone();
    zones_.start(reach.bounds(), reach.dimension(), mayDelay());
    for (ConstEdgeArray edges : guarded_) {
        search::TransitionItem item{delayed->copy(), edges};
        successors_->put(&item);
    }
    if (!zones_.anyDeadlocked(state->zone().bounds())) return false;

    // Waiting into a part where φ fails leaves φ: such parts count as
    // what waiting may reach.
    ReleasedStates outside;
    outside.states.push_back(delayed.handOver());
    outside_->filter(outside.states);
    for (GlobalState* part : outside.states)
        if (!search::hasEmptyMark(part->zone())) zones_.addPreImage(part->zone().bounds());
    return zones_.anyDeadlocked(state->zone().bounds());
}

std::unique_ptr<UnboundednessDetector> makeUnboundednessDetector() {
    return std::make_unique<UnboundednessDetector>();
}
std::unique_ptr<DeadlockDetector> makeDeadlockDetector() { return std::make_unique<DeadlockDetector>(); }

}  // namespace verifier
