#include "verifier/LivenessDetectors.h"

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

// Whether the transition's successor exists from every valuation of the
// state that lies within its invariants, wherever its discrete guards hold,
// so that no zone needs computing to know it: no edge tests or sets a clock,
// no edge enters a location whose invariant restricts, and every other
// invariant holds as before (no edge writes a variable, or no process the
// transition leaves where it is has an invariant that restricts). A
// transition that tests only variables may still lead nowhere from some
// valuations: into an invariant they break, or through a clock set beyond
// one.
bool takenFromEveryValuation(const System& system, const GlobalState& state, ConstEdgeArray edges) {
    bool writesVariables = false;
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge) {
        const TCTLExpressionHandle& guard = (*edge)->clockGuard();
        if (guard && !guard->isDiscrete()) return false;
        if (!(*edge)->resetClocks().empty() || (*edge)->target()->invariantRestricts()) return false;
        if (!(*edge)->writtenVariables().empty()) writesVariables = true;
    }
    if (!writesVariables) return true;
    for (int process : system.processesWithInvariants()) {
        if (!state.location(process)->invariantRestricts()) continue;
        bool moves = false;
        for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
            moves = moves || (*edge)->source()->processNumber() == process;
        if (!moves) return false;
    }
    return true;
}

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
    offered_.clear();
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
    if (item->second.isEmpty() || settled_) return true;
    if (takenFromEveryValuation(*system_, *item->first, item->second)) {
        settled_ = true;
        return true;
    }
    offered_.push_back(internEdgeArray(item->second));
    return true;
}

bool DeadlockDetector::onSuccessor(search::TransitionItem* item) {
    HeldState successor(item->first);
    if (!successor->applyInvariants()) return true;
    zones::region& zone = successor->zone();
    system_->preImage(state_, item->second, zone);
    // An empty pre-image takes nothing away; its matrix is no zone.
    if (search::hasEmptyMark(zone)) return true;
    // Taken at once from every valuation of the state: none is blocked.
    const zones::relation_t relation = state_->zone().relation(zone);
    if (relation == zones::Subset || relation == zones::Equal) settled_ = true;
    zones_.addPreImage(zone.bounds());
    return true;
}

bool DeadlockDetector::isDeadlocked(GlobalState* state) {
    state_ = state;
    mayDelay_ = -1;
    offered_.clear();
    settled_ = false;
    // Nothing of one test is left for the next, whichever way it ends.
    auto reset = base::ScopeExit([this] {
        zones_.clear();
        state_ = nullptr;
    });
    if (search::hasEmptyMark(state->zone())) return false;

    HeldState delayed(state->copy());
    if (mayDelay()) delayed->delay();
    // No valuation of the state lies within its invariants: none is one a
    // run can be in, and every one counts as deadlocked, as the deadlock
    // predicate counts it.
    if (!delayed->applyInvariants() || search::hasEmptyMark(delayed->zone())) return true;
    // A guard offers its edge only where it meets the zone, and the state
    // may stop short of where waiting leads (at a clause of the formula, or
    // where the formula ends): an edge met only after waiting is taken from
    // here too, so the edges are asked of the zone waiting reaches, which
    // holds the state's own.
    transitions_->put(delayed.get());
    if (settled_) return false;
    return hasBlockedPart(state, std::move(delayed));
}

bool DeadlockDetector::hasBlockedPart(GlobalState* state, HeldState delayed) {
    const zones::region& reach = delayed->zone();
    zones_.start(reach.bounds(), reach.dimension(), mayDelay());
    // Each transition is possible only where its successor exists: the
    // guards hold, the updates are done and the target's invariants hold.
    for (ConstEdgeArray edges : offered_) {
        search::TransitionItem item{delayed->copy(), edges};
        successors_->put(&item);
        if (settled_) return false;
    }
    ++diagramTests_;
    if (!zones_.anyDeadlocked(state->zone().bounds())) return false;

    // Waiting into a part where φ fails leaves φ: such parts count as
    // what waiting may reach.
    HeldStates outside;
    outside.push(delayed.handOver());
    outside_->filter(outside.list());
    for (GlobalState* part : outside.list())
        if (!search::hasEmptyMark(part->zone())) zones_.addPreImage(part->zone().bounds());
    return zones_.anyDeadlocked(state->zone().bounds());
}

std::unique_ptr<UnboundednessDetector> makeUnboundednessDetector() {
    return std::make_unique<UnboundednessDetector>();
}
std::unique_ptr<DeadlockDetector> makeDeadlockDetector() { return std::make_unique<DeadlockDetector>(); }

}  // namespace verifier
