#include "search/SuccessorFilter.h"

#include "model/HeldState.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LateStates.h"
#include "search/ReductionMode.h"

using namespace model;

namespace search {

void SuccessorFilter::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
        beforeUpdate_ = system_ ? system_->getBeforeUpdate() : ExpressionHandle();
        afterUpdate_ = system_ ? system_->getAfterUpdate() : ExpressionHandle();
    } else if (key == keys::PRUNING) {
        pruningCost_ = keys::PRUNING.read(value);
    } else if (key == keys::MINCOST) {
        costBound_ = *keys::MINCOST.read(value);
    } else if (key == keys::LATE_STATES) {
        lateStates_ = keys::LATE_STATES.read(value);
    }
}

bool SuccessorFilter::put(TransitionItem* item) {
    HeldState state(item->first);
    if (!makeSuccessor(state.get(), item->second)) return false;
    state->setStoreFlag(storeFlag(*state, item->second));
    item->first = state.handOver();
    return output->put(item);
}

bool SuccessorFilter::makeSuccessor(GlobalState* state, ConstEdgeArray edges) {
    // How the guards' cut was loosened to stay within the range, which the
    // successor must bear out (see GlobalState::applyClockGuardsForgettingWrites).
    uint64_t forgotten = 0;
    bool enabled;
    try {
        enabled = state->applyClockGuardsForgettingWrites(edges, waitFollows_, forgotten, exactCut_);
    } catch (const ClockBoundsTooLarge&) {
        enabled = cutPastTheRange(*state);
    }
    if (!enabled) return false;
    moveToTargets(state, edges);
    if (beforeUpdate_) beforeUpdate_->evaluate(state);
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        (*edge)->applyUpdate(state);
    if (afterUpdate_) afterUpdate_->evaluate(state);
    if (forgotten != 0 && !madeWithinTheRange(*state, forgotten)) return false;
    return pruningCost_ == nullptr || pruningCost_(state) < costBound_;
}

bool SuccessorFilter::madeWithinTheRange(GlobalState& state, uint64_t forgotten) {
    const bool waitedOn = forgotten == GlobalState::kWaitedOnWithTheCut;
    const bool kept = state.keptWithinTheRange(forgotten, timeMayPass(state));
    if (kept && (!exactCut_ || waitedOn || state.madeFromTheCut(*exactCut_, forgotten))) return true;
    // The successor made from the cut leaves the range after its wait, or
    // the cut waited on is no successor where time may not pass, and the cut
    // itself leaves the range: a search that measures time keeps their
    // valuations whose time lies within the range, as the delay filter
    // keeps those of a state its invariants take past it.
    if (exactCut_ && (kept || waitedOn) && lateStates_ != nullptr && lateStates_->measuresTime())
        if (const std::optional<bool> on = LateStates::goesOn(lateStates_->cutToTheRange(*exactCut_, state.zone())))
            return *on;
    // A cut loosened on the way that the successor does not bear out (a
    // forgotten clock left without one value, a cut waited on where time
    // may not pass, a successor made from the cut that leaves the range) is
    // a cut past the range like any other; the cut, where it was kept, is
    // what the state's zone was made of.
    const bool leftOut = exactCut_ ? lateStates_ != nullptr && lateStates_->leaveOut(*exactCut_)
                                   : leftOutPastTheRange(state);
    if (!leftOut) throw ClockBoundsTooLarge();
    return false;
}

bool SuccessorFilter::cutPastTheRange(GlobalState& state) {
    if (lateStates_ == nullptr) throw;
    if (lateStates_->measuresTime() && lateStates_->leaveOut(state)) return false;
    // As the delay filter does with a state its invariants take past the
    // range: its valuations whose time lies within the range, or the cut
    // loosened at the ceiling where the search abstracts its zones that far.
    if (const std::optional<bool> on = LateStates::goesOn(lateStates_->cutToTheRange(state))) return *on;
    if (!lateStates_->loosens()) throw;
    return lateStates_->loosenedAtTheCeiling(state);
}

bool SuccessorFilter::leftOutPastTheRange(const GlobalState& state) {
    return lateStates_ != nullptr && lateStates_->leaveOut(state);
}

void SuccessorFilter::moveToTargets(GlobalState* state, ConstEdgeArray edges) {
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        state->setLocation((*edge)->process()->index(), (*edge)->target());
}

int SuccessorFilter::storeFlag(const GlobalState& state, ConstEdgeArray edges) {
    switch (reductionMode()) {
        case 0:
            return 1;
        case 1:
            return state.hasCommitted() && state.avoidsLoopEntries(edges) ? 0 : 1;
        default:
            return state.avoidsLoopEntries(edges) ? 0 : 1;
    }
}

std::unique_ptr<SuccessorFilter> makeSuccessorFilter() { return std::make_unique<SuccessorFilter>(); }

}  // namespace search
