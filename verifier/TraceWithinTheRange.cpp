// Reachability checks whose run, or whose search, passes the top of the
// clock range where another run reaches the goal within it.
//
// A search over abstracted zones finds a state by the shortest or first run
// its zones show; rebuilt over exact zones, that run may take a clock past
// the top of the range (1073741822) where a longer run reaches the same goal
// within it. The verdict stands then: only the trace is searched again. And
// a search that meets the limit on its way (a successor, a deadlock
// question of a state it holds, depth first down a loop) ends before it
// finds what lies within the range along another way: its verdict is
// searched again.
//
// The search again runs over exact zones (no normalisation), leaving out
// whole every successor whose zone the zone library cannot hold. Every
// state it keeps is one its rebuilt trace shows, so what it finds is
// reached by a run within the range, and can be rebuilt; breadth first,
// what it finds first is a run of the fewest steps within the range. What
// it leaves out may hide other runs, so only a find decides, and a fastest
// trace only where no run it left out could be faster: at the time the
// first search found, or, where that search found nothing, no later than
// every state it left out. Where every fastest run passes the range, the
// limit is the answer. Exact zones
// need not close where the abstracted ones do, so the search stops after a
// budget of states.

#include <optional>

#include "base/OptionKey.h"
#include "base/ScopeExit.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingList.h"
#include "search/trace/Trace.h"
#include "verifier/ModelChecker.h"
#include "verifier/SearchLists.h"
#include "zones/BoundOverflow.h"

namespace verifier {

namespace {

// The states the search again may visit: some hundred times a network of the
// size whose runs pass the top after a few rounds of their loops.
constexpr long kStatesWithinTheRange = 100000;

}  // namespace

bool ModelChecker::searchTraceWithinTheRange(AbstractJob* job) {
    return options_.trace != 0 && searchWithinTheRange(job);
}

bool ModelChecker::answerWithinTheRange(AbstractJob* job) {
    if (!searchWithinTheRange(job)) return false;
    job->setResult(job->getPropertyType() == kReachable ? kSatisfied : kNotSatisfied);
    return true;
}

bool ModelChecker::fastestOfAll(int32_t cost) const {
    // The states left out may hide a faster run past the range. The check's
    // own search found the least time where it found a trace; otherwise a
    // search that ran to its end shows it where nothing it left out came
    // sooner (time only grows along a run).
    if (tracedCost_) return cost <= *tracedCost_;
    const std::optional<int64_t> earliest = lateStates_.earliestLeftOutWithinTheRange();
    return pipeline_->passedWaitingList()->visitedCount() < kStatesWithinTheRange &&
           (!earliest || cost <= *earliest);
}

bool ModelChecker::searchWithinTheRange(AbstractJob* job) {
    const int type = job->getPropertyType();
    const bool fastest = options_.trace == kFastestTrace;
    if ((type != kReachable && type != kAlways) || overApproximates_ ||
        (options_.representation != 0 && options_.representation != kCompactRepresentation))
        return false;
    job_ = job;
    const model::TCTLExpressionHandle formula = compileSearchedFormula(job);
    search::NormalisationInfo bounds;
    formula->accept(&bounds);
    const int32_t mode = options_.normalisationMode;
    const int32_t order = options_.order;
    const long budget = kStatesWithinTheRange;
    // Nothing of this search is kept for the next check, whose search
    // starts afresh with the options as they were.
    base::ScopeExit restore([&] {
        options_.normalisationMode = mode;
        options_.order = order;
        setListOptions(options_);
        chooseSorting(order);
        releaseSearch();
        if (initialState_ != nullptr) initialState_->release();
        initialState_ = nullptr;
        leavesOutWholeStates_ = false;
        if (fastest) lateStates_ = search::LateStates(model::ClockInfo::hiddenClock());
    });
    releaseSearch();
    options_.normalisationMode = 4;
    // Breadth first, whatever the check's order, and without the random
    // order's shuffle of successors: a state left out as past the range may
    // have covered, when it was stored, a smaller state whose own run stays
    // within the range, and breadth first meets the states of fewer steps
    // before the larger ones of more steps that cover them. Shuffled, the
    // answer would change from one run of the server to the next.
    options_.order = 0;
    setListOptions(options_);
    chooseSorting(0);
    model::HeldState start(system_->initialState());
    job->initialiseState(start.get());
    prepare(std::move(start), bounds, false, true);
    leavesOutWholeStates_ = true;
    if (fastest) lateStates_ = search::LateStates(model::ClockInfo::hiddenClock(), true);
    makeCollection();
    base::setOption(*pipeline_, search::keys::STOP_PAST_VISITED, &budget);
    SearchOutcome outcome;
    try {
        outcome = checkReachability(formula);
    } catch (const model::RuntimeError&) {
        // A limit of the zones or of the deadlocked parts: the answer stays
        // the one the first search's trace met.
        return false;
    } catch (const model::CannotEvaluateExpression&) {
        return false;
    } catch (const zones::BoundOverflow&) {
        return false;
    }
    if (!outcome.found || (fastest && !fastestOfAll(outcome.cost))) return false;
    if (options_.trace != 0) job->setTraces(traceStore_->createTrace(outcome.firstIndex), new search::NullTrace());
    return true;
}

}  // namespace verifier
