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
// what it finds first is a run of the fewest steps within the range. A
// state covers only a state of an equal zone: a larger zone may pass the
// range where a smaller one it holds stays within it, or its successors
// may, so that a run through the smaller one would be lost. What it leaves
// out may hide other runs, so only a find decides, and a fastest trace only
// where no run it left out could be faster: at the time the first search
// found, or, where that search found nothing, no later than every state it
// left out. Where every fastest run passes the range, the limit is the
// answer. Exact zones need not close where the abstracted ones do, so the
// search stops after a budget of work, counted in the words of the zones it
// visits: comparing only equal zones, each state it visits costs about its
// zone's words for each of its steps, and none the more for the many zones
// of one discrete part that exact zones make (states of processes that
// step in any order).

#include <memory>
#include <optional>

#include "base/OptionKey.h"
#include "base/ScopeExit.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingList.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/lists/WaitingOrder.h"
#include "search/sets/StorageStateSet.h"
#include "search/trace/Trace.h"
#include "verifier/ModelChecker.h"
#include "verifier/SearchLists.h"
#include "verifier/SearchSlices.h"
#include "zones/BoundOverflow.h"

namespace verifier {

namespace {

// The states the search again may visit in a model of `dimension` clocks,
// the reference clock included: a hundred thousand of the networks of
// three clocks (and the time) whose runs pass the top after a few rounds of
// their loops, as many fewer as a zone of more clocks has more words.
long statesWithinTheRange(int dimension) {
    return ModelChecker::kZoneWordsWithinTheRange / (static_cast<long>(dimension) * dimension);
}

// The passed/waiting lists of the search again: breadth first, over a set
// that covers by equal zones only, compact where the options ask for it.
template <bool kCompact>
std::unique_ptr<search::PassedWaitingList> makeListOfEqualZones() {
    std::unique_ptr<search::StorageStateSet> set = search::makeStorageStateSet();
    set->coverByEqualZonesOnly();
    std::unique_ptr<search::PassedWaitingList> list =
        search::makeSimplePassedWaitingListOn(std::move(set), search::QueueOrderKind);
    const bool reduce = kCompact;
    base::setOption(*list, search::keys::REDUCE, &reduce);
    return list;
}

}  // namespace

bool ModelChecker::searchTraceWithinTheRange(AbstractJob* job) {
    return options_.trace != 0 && searchWithinTheRange(job);
}

bool ModelChecker::answerWithinTheRange(AbstractJob* job) {
    if (!searchWithinTheRange(job)) return false;
    job->setResult(job->getPropertyType() == kReachable ? kSatisfied : kNotSatisfied);
    return true;
}

bool ModelChecker::fastestOfAll(int32_t cost, bool ranToItsEnd) const {
    // The states left out may hide a faster run past the range. The check's
    // own search found the least time where it found a trace; otherwise a
    // search that ran to its end shows it where nothing it left out came
    // sooner (time only grows along a run).
    if (tracedCost_) return cost <= *tracedCost_;
    const std::optional<int64_t> earliest = lateStates_.earliestLeftOutWithinTheRange();
    return ranToItsEnd && (!earliest || cost <= *earliest);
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
    const long budget = statesWithinTheRange(model::ClockInfo::size());
    // Nothing of this search is kept for the next check, whose search
    // starts afresh with the options as they were.
    visitedWithinTheRange_ = 0;
    base::ScopeExit restore([&] {
        if (pipeline_ && pipeline_->passedWaitingList() != nullptr)
            visitedWithinTheRange_ = pipeline_->passedWaitingList()->visitedCount();
        listFactory_ = &makePassedWaitingList;
        options_.normalisationMode = mode;
        options_.order = order;
        setListOptions(options_);
        chooseSorting(order);
        releaseSearch();
        if (initialState_ != nullptr) initialState_->release();
        initialState_ = nullptr;
        leavesOutWholeStates_ = false;
        lateStates_ = search::LateStates(fastest ? model::ClockInfo::hiddenClock() : -1);
    });
    releaseSearch();
    options_.normalisationMode = 4;
    // Breadth first, whatever the check's order, so that what it finds
    // first has the fewest steps within the range, and without the random
    // order's shuffle of successors, which would change the answer from
    // one run of the server to the next.
    options_.order = 0;
    setListOptions(options_);
    chooseSorting(0);
    listFactory_ = options_.representation == kCompactRepresentation ? &makeListOfEqualZones<true>
                                                                       : &makeListOfEqualZones<false>;
    model::HeldState start(system_->initialState());
    job->initialiseState(start.get());
    prepare(std::move(start), bounds, false, true);
    leavesOutWholeStates_ = true;
    lateStates_ = search::LateStates(fastest ? model::ClockInfo::hiddenClock() : -1, true);
    // Run as a slice, which ends at the budget: a limit on visits set
    // before the search starts would be dropped as it starts.
    makeCollection(true);
    SlicedSearch run(*pipeline_, nullptr, options_.verbose != 0);
    SearchOutcome outcome;
    bool ranToItsEnd = true;
    try {
        std::optional<SearchOutcome> ended = searchSlice(formula, run, budget);
        ranToItsEnd = ended.has_value();
        // What it found before the budget was spent still holds: breadth
        // first, the fewest steps within the range.
        outcome = ended ? *ended : outcomeOf(*run.sink);
    } catch (const model::RuntimeError&) {
        // A limit of the zones or of the deadlocked parts: the answer stays
        // the one the first search's trace met.
        return false;
    } catch (const model::CannotEvaluateExpression&) {
        return false;
    } catch (const zones::BoundOverflow&) {
        return false;
    }
    if (!outcome.found || (fastest && !fastestOfAll(outcome.cost, ranToItsEnd))) return false;
    if (options_.trace != 0) job->setTraces(traceStore_->createTrace(outcome.firstIndex), new search::NullTrace());
    return true;
}

}  // namespace verifier
