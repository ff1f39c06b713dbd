// The searches a model checker runs, put together from the registry's
// components through their option keys.

#include "base/OptionKey.h"
#include "base/ScopeExit.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingList.h"
#include "verifier/EndSinks.h"
#include "verifier/ExactFinds.h"
#include "verifier/LeadsToChecker.h"
#include "verifier/LivenessChecker.h"
#include "verifier/ModelChecker.h"
#include "verifier/SearchLists.h"
#include "verifier/SearchSlices.h"
#include "zones/Bound.h"

using model::GlobalState;

namespace verifier {

namespace {

const bool kFlags[] = {false, true};

const bool* flag(bool value) { return &kFlags[value ? 1 : 0]; }

}  // namespace

void ModelChecker::makeCollection(bool sliced) {
    namespace keys = search::keys;
    if (!pipeline_) {
        pipeline_ = search::makeReachabilityFilter(*registry_);
        // The search reads these once, when it is made.
        base::setOption(*pipeline_, keys::REUSE, flag(options_.reuse != 0));
        base::setOption(*pipeline_, keys::PWLISTFACTORY, listFactory_);
        base::setOption(*pipeline_, keys::SYSTEM, system_.get());
        base::setOption(*pipeline_, keys::TRACESTORE, traceStore_.get());
    }
    base::setOption(*pipeline_, keys::EXPRESSION_INFO, &bounds_);
    base::setOption(*pipeline_, keys::CROSSED_CONSTANTS, &crossedConstants_);
    // What a reachability check finds reaches its end sink, which reads of
    // it no clock but the fastest trace's time: the formula may be asked
    // loosened where its cut leaves the word, and a state its invariants
    // take past the range may go on loosened.
    const int type = job_->getPropertyType();
    const bool reachability = type == kReachable || type == kAlways;
    lateStates_.setCeiling(questionCeiling_);
    loosenedStates_.setCeiling(questionCeiling_);
    search::LateStates* late = leavesOutLateStates() ? &lateStates_ : nullptr;
    if (late == nullptr && reachability && questionCeiling_) late = &loosenedStates_;
    base::setOption(*pipeline_, keys::LATE_STATES, late);
    base::setOption(*pipeline_, keys::LOOSENED_QUESTIONS,
                    reachability && questionCeiling_ ? &*questionCeiling_ : nullptr);
    // A sliced search has its progress filter in the chain (see
    // SearchSlices.h), which reports progress only where it is not silent.
    base::setOption(*pipeline_, keys::SILENT, flag(options_.verbose == 0 && !sliced));
    base::setOption(*pipeline_, keys::JOB, job_);
    if (search::StatisticsCollector* statistics = job_->getStatistics(); statistics != nullptr)
        base::setOption(*pipeline_, keys::STATISTICS, statistics);
}

void ModelChecker::detachPipeline() noexcept {
    if (!pipeline_) return;
    pipeline_->connect(nullptr);
    // The formula's code goes with the request that compiled it (see
    // PropertyBuilder); the next check gives the search its own.
    base::setOption(*pipeline_, search::keys::EXPRESSION, nullptr);
}

void ModelChecker::setSearchOptions(const model::TCTLExpressionHandle& formula) {
    namespace keys = search::keys;
    base::setOption(*pipeline_, keys::EXPRESSION, formula.get());
    base::setOption(*pipeline_, keys::PRUNING, pruneCost_);
    base::setOption(*pipeline_, keys::INFCOST, costFunction_);
    base::setOption(*pipeline_, keys::SUPCOST, supCost_);
    base::setOption(*pipeline_, keys::PASSEDSIZE, &options_.passedSetSize);
    base::setOption(*pipeline_, keys::EXTRAPOLATE_LU, flag(extrapolateLU_ && options_.normalisationMode != 2));
}

SearchOutcome ModelChecker::checkReachability(const model::TCTLExpressionHandle& formula, StateFilter* beforeSink) {
    makeCollection();
    std::unique_ptr<StopSink> sink = makeEndSink(options_.trace, *pipeline_, costFunction_, costedParts(formula));
    if (beforeSink != nullptr) {
        pipeline_->connect(beforeSink);
        beforeSink->connect(sink.get());
    } else {
        pipeline_->connect(sink.get());
    }
    base::ScopeExit detach([this] { detachPipeline(); });

    setSearchOptions(formula);

    pipeline_->init();
    lateStates_.clear();
    try {
        pipeline_->put(continueSearch_ ? nullptr : initialState_);
    } catch (...) {
        pipeline_->finish();
        throw;
    }
    pipeline_->finish();
    return outcomeOf(*sink);
}

SearchOutcome ModelChecker::outcomeOf(StopSink& sink) {
    SearchOutcome outcome;
    // A find the sink did not keep, as it lies past the range, is left out
    // as a late state is.
    outcome.leftOutLateStates = lateStates_.any() || sink.foundPastTheRange();
    if (sink.kept() != nullptr) {
        outcome.found = true;
        outcome.firstIndex = sink.kept()->traceIndex();
        outcome.cost = sink.cost();
        // Only a search that leaves out late states reads it.
        // Without the hidden clock, every state a find's run passes lies
        // within the range: the search left out the others whole.
        if (outcome.leftOutLateStates)
            outcome.foundWithinTheRange = !hiddenClockKept_ ||
                                          sink.keptNoLaterThan(zones::boundConstant(zones::kMaxFinite));
    }
    keptSearchLeftStatesOut_ = outcome.leftOutLateStates;
    return outcome;
}

ModelChecker::SlicedSearch::SlicedSearch(search::ReachabilityFilter& search, ExactFinds* finds, bool reportsProgress)
    : finds(finds), slice(std::make_unique<SearchSlice>(search, reportsProgress)) {}

ModelChecker::SlicedSearch::~SlicedSearch() = default;

std::optional<SearchOutcome> ModelChecker::searchSlice(const model::TCTLExpressionHandle& formula, SlicedSearch& run,
                                                       long end) {
    makeCollection(true);
    if (!run.sink) run.sink = makeEndSink(options_.trace, *pipeline_, costFunction_, costedParts(formula));
    if (run.finds != nullptr) {
        pipeline_->connect(run.finds);
        run.finds->connect(run.sink.get());
    } else {
        pipeline_->connect(run.sink.get());
    }
    base::ScopeExit detach([this] {
        detachPipeline();
        // An ordinary search again, for a later check that continues it.
        base::setOption(*pipeline_, SEARCH_SLICE, nullptr);
    });

    setSearchOptions(formula);
    base::setOption(*pipeline_, SEARCH_SLICE, run.slice.get());

    pipeline_->init();
    const bool resuming = run.started;
    if (!resuming) lateStates_.clear();
    run.slice->begin(end, resuming);
    run.started = true;
    try {
        pipeline_->put(resuming || continueSearch_ ? nullptr : initialState_);
    } catch (...) {
        pipeline_->finish();
        throw;
    }
    pipeline_->finish();

    // Stopped at `end`, and by nothing else: its end sink at a find (trace
    // 0 and 1), the finds at their own stop, or an empty waiting list.
    search::PassedWaitingList* list = pipeline_->passedWaitingList();
    const bool sinkStopped = options_.trace < kShortestTrace && run.sink->kept() != nullptr;
    const bool findsStopped = run.finds != nullptr && run.finds->stoppedSearch();
    if (!sinkStopped && !findsStopped && list->visitedCount() >= end && list->waitingCount() > 0) return std::nullopt;
    return outcomeOf(*run.sink);
}

model::TCTLExpression* ModelChecker::costedParts(const model::TCTLExpressionHandle& formula) const {
    // The fastest trace ends where a valuation satisfying the formula is
    // first reached; a state the search finds is cut to one only where the
    // formula is a convex zone.
    return options_.trace == kFastestTrace && !formula->isConvex() ? formula.get() : nullptr;
}

SearchOutcome ModelChecker::checkLiveness(const model::TCTLExpressionHandle& formula) {
    std::unique_ptr<LivenessChecker> checker = makeLivenessChecker(*registry_);
    // Widened where prepared so (see WidenedLiveness.cpp).
    SearchOutcome outcome = runLivenessSearch(*checker, formula, initialState_, extrapolateLU_);
    outcome.endsBlocked = checker->witnessEndsBlocked();
    return outcome;
}

SearchOutcome ModelChecker::checkLeadsTo(const model::TCTLExpressionHandle& formula) {
    makeCollection();
    std::unique_ptr<LeadsToChecker> checker = makeLeadsToChecker(*pipeline_, *registry_);
    // The left side's search widens as prepared, and so do the liveness
    // searches from its states: prepared so, the check is the widened one
    // that answers only where widening cannot invent its answer (see
    // WidenedLiveness.cpp).
    base::setOption(*pipeline_, search::keys::EXTRAPOLATE_LU, flag(extrapolateLU_));
    // The reachability search outlives the checker it feeds.
    base::ScopeExit detach([this] { detachPipeline(); });
    SearchOutcome outcome =
        runLivenessSearch(*checker, formula, continueSearch_ ? nullptr : initialState_, extrapolateLU_);
    // The property holds when no counterexample reached the sink.
    outcome.found = !outcome.found;
    outcome.endsBlocked = checker->liveness().witnessEndsBlocked();
    return outcome;
}

SearchOutcome ModelChecker::runLivenessSearch(LivenessSearch& checker, const model::TCTLExpressionHandle& formula,
                                              GlobalState* start, bool widened) {
    namespace keys = search::keys;
    TraceStopSink sink(checker);
    checker.connect(&sink);
    base::setOption(checker, keys::PASSEDLISTFACTORY, &makePassedList);
    base::setOption(checker, keys::SYSTEM, system_.get());
    base::setOption(checker, keys::TRACESTORE, traceStore_.get());
    base::setOption(checker, keys::EXPRESSION_INFO, &bounds_);
    base::setOption(checker, keys::EXPRESSION, formula.get());
    base::setOption(checker, keys::PASSEDSIZE, &options_.passedSetSize);
    base::setOption(checker, keys::EXTRAPOLATE_LU, flag(widened));
    checker.init();
    {
        // The stacks and the passed list give their states back on every
        // path; the caller deletes the checker.
        base::ScopeExit finish([&] { checker.finish(); });
        checker.put(start);
    }
    return SearchOutcome{sink.found(), sink.firstIndex(), sink.secondIndex()};
}

}  // namespace verifier
