#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Object.h"
#include "model/Expression.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"
#include "zones/WideZone.h"

namespace search {

class LateStates;

// Turns a transition item into the discrete successor, in place on the
// item's state (which the copy filter has made private to the transition):
// applies the clock guards, moves the processes to their targets, runs the
// system's before-update, the edges' updates in array order and the
// after-update, prunes by cost, and sets the store flag from the reduction
// mode (see ReductionMode.h). Delay and target invariants are the delay
// filter's business.
//
// `put` passes the item on and answers the output's answer, or releases the
// state and answers false when a clock guard empties the zone or the cost
// reaches the bound. An exception raised before the item is passed on
// releases the state; one from the output does not.
//
// Where the clock guards take the zone past the zone library's range, the
// clocks the edges write are forgotten after the cut, as their updates reset
// them, or where they write none and the delay filter waits on the
// successor (setWaitFollows) the cut is waited on, as that delay waits, or
// where forgetting leaves another clock past the range and the delay filter
// waits, the successor is made from the cut once the updates have run, and
// the successor goes on where that brings the zone
// within the range (GlobalState::applyClockGuardsForgettingWrites); an
// update that leaves a forgotten clock without a single value, or a
// successor where time may not pass after a cut waited on, meets the limit
// as a cut that no loosening brings within the range does.
// A successor made from the cut whose wait leaves the range, or a cut
// waited on that leaves it where time may not pass after the step, keeps,
// in a search that measures time (keys::LATE_STATES), its valuations whose
// time lies within the range (LateStates::cutToTheRange), as the delay
// filter keeps those of a state its invariants take past it.
// Where the zone still leaves the range, the successor throws
// ClockBoundsTooLarge, unless the search leaves out the states past it
// (keys::LATE_STATES) and leaves this one out (LateStates::leaveOut): it is
// then dropped as one whose zone is empty. Where no loosening brings the
// guards' cut within the range, a search that measures time goes on with
// its valuations whose time lies within the range, and one that abstracts
// its zones at the ceiling with the cut loosened there (cutPastTheRange).
//
// Keys: keys::SYSTEM (the System, for its update chains), keys::PRUNING (a
// cost function, null for none), keys::MINCOST (points
// to an int whose current value becomes the cost bound, 2147483647 until
// then), keys::LATE_STATES (null for none).
class SuccessorFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    static constexpr int32_t kNoCostBound = 2147483647;

    void setProperty(const char* key, const void* value) override;
    bool put(TransitionItem* item) override;

    // Tells the filter that the delay filter waits on every successor it
    // passes on before anything reads the successor's zone (as in a search
    // and in a trace's replay): a guard cut past the range on a step that
    // writes no clock may then be waited on with the cut. Off by default:
    // a deadlock question or a liveness search reads the successor itself.
    void setWaitFollows(bool waitFollows) { waitFollows_ = waitFollows; }

    // Moves each process of the edges to its edge's target.
    static void moveToTargets(model::GlobalState* state, model::ConstEdgeArray edges);
    // The store flag of a successor already moved to its targets, from the
    // reduction mode: 0 for a state the reduction leaves unstored (a
    // committed location in mode 1, any state in mode 2, and no process of
    // the edges entering a loop), 1 otherwise. The expansion filter asks it
    // too, so that both agree on which successors were not stored.
    static int storeFlag(const model::GlobalState& state, model::ConstEdgeArray edges);

private:
    // Steps 1 to 6 of a successor; false when the state is dropped.
    bool makeSuccessor(model::GlobalState* state, model::ConstEdgeArray edges);
    // Called while the ClockBoundsTooLarge of the guards' cut of `state`,
    // which no loosening brought within the range, is handled: false where
    // the search leaves the successor out (keys::LATE_STATES: every
    // valuation late, or a search that leaves out whole every state past the
    // range); true where it goes on with the cut's valuations whose time lies
    // within the range, or with the cut loosened at the ceiling (see
    // LateStates); rethrows otherwise. Out of line, as below.
    [[gnu::cold, gnu::noinline]] bool cutPastTheRange(model::GlobalState& state);
    // Whether the search leaves out `state` (keys::LATE_STATES), the
    // successor that did not bear out a loosened cut of its guards, as it
    // left it. The caller passes the limit on where not. Out of line, off
    // the path of every successor.
    [[gnu::cold, gnu::noinline]] bool leftOutPastTheRange(const model::GlobalState& state);
    // For a successor whose guards' cut was loosened (`forgotten`, see
    // GlobalState::applyClockGuardsForgettingWrites), once its updates have
    // run: true where it bears the loosening out, made from the cut where
    // that was kept; false where the search leaves it out; throws
    // ClockBoundsTooLarge otherwise. Out of line as above.
    [[gnu::cold, gnu::noinline]] bool madeWithinTheRange(model::GlobalState& state, uint64_t forgotten);

    base::Handle<model::System> system_;
    model::ExpressionHandle beforeUpdate_;
    model::ExpressionHandle afterUpdate_;
    model::CostFunction pruningCost_ = nullptr;
    int32_t costBound_ = kNoCostBound;
    LateStates* lateStates_ = nullptr;
    bool waitFollows_ = false;
    // The guards' cut of the successor being made, where it is made from it
    // (see GlobalState::applyClockGuardsForgettingWrites).
    std::optional<zones::WideZone> exactCut_;
};

std::unique_ptr<SuccessorFilter> makeSuccessorFilter();

}  // namespace search
