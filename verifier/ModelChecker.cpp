#include "verifier/ModelChecker.h"

#include <new>
#include <ostream>

#include "base/Bug.h"
#include "base/ScopeExit.h"
#include "compiler/Compiler.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "search/FilterNames.h"
#include "search/FuzzingStateCap.h"
#include "search/ReductionMode.h"
#include "search/SortingFilter.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "search/lists/SweepLinePassedWaitingList.h"
#include "verifier/JobProgressFilter.h"
#include "verifier/ProcessState.h"
#include "verifier/PropertyBuilder.h"
#include "verifier/SearchLists.h"
#include "verifier/SearchSlices.h"
#include "verifier/StartVerdict.h"
#include "verifier/Switches.h"
#include "verifier/TraceReplay.h"
#include "verifier/SystemException.h"
#include "verifier/TraceCosts.h"
#include "zones/Bound.h"
#include "zones/BoundOverflow.h"
#include "zones/Cdd.h"

using model::GlobalState;
using model::TCTLExpressionHandle;

namespace verifier {

// The compiler's class, named once here.
using compiler::Compiler;

namespace {

// Sizes of the clock difference diagram package: node managers, apply cache
// and first work stack.
constexpr int kDiagramIntervals = 64;
constexpr int kDiagramCacheEntries = 10000;
constexpr int kDiagramScratchEntries = 10000;

std::unique_ptr<pipeline::Connectable> randomSortingFilterFactory() { return search::makeRandomSortingFilter(); }

bool isUniversal(int type) { return type == kAlways || type == kEventually; }

}  // namespace

ModelChecker::ModelChecker(VORN::TimedAutomataSystem* model, const Options& options)
    : model_(model), options_(options), registry_(new search::FilterConfiguration()) {
    try {
        build();
    } catch (...) {
        // No destructor runs for a constructor that throws: undo here what
        // was done to the process so far, so that the next model loads into
        // a clean process.
        releaseProcessState();
        throw;
    }
}

void ModelChecker::build() {
    compiler_ = new Compiler(model_);
    // compile empties the tables itself when it fails, and leaves the tables
    // of another checker alone; from here on they are this checker's.
    system_ = compiler_->compile();
    tablesFilled_ = true;

    // The hidden counter or clock enters the tables before anything takes a
    // state from the system, whose layout is fixed at its first state.
    if (options_.trace == kShortestTrace) {
        system_->addDepthCounter();
        setDepthIndex(model::VariableInfo::metas().indexOf("#depth"));
    } else if (options_.trace == kFastestTrace) {
        model::ClockInfo::setHiddenClock(model::ClockInfo::add("#tau"));
        lateStates_ = search::LateStates(model::ClockInfo::hiddenClock());
    }
    nonZeroClockReset_ = compiler_->hasNonZeroClockAssignment();
    system_->prepare();

    startDiagrams();

    search::setReductionMode(options_.reduction);
    if (options_.trace == kShortestTrace) {
        costFunction_ = &depthCost;
        GlobalState::setCostFunction(&depthCost);
    } else if (options_.trace == kFastestTrace) {
        costFunction_ = &fastestCost;
    }
    pruneCost_ = costFunction_;

    registerJobProgressFilter(*registry_);
    registerSlicedExpansion(*registry_);
    chooseSorting(options_.order);
    if (system_->hasPriorities()) registry_->alias(search::names::COPY, search::names::PRIORITY);

    initialState_ = system_->initialState();

    setListOptions(options_);
    setSweepLineSystem(system_.get());
}

void ModelChecker::startDiagrams() {
    switch (zones::ddInit(kDiagramIntervals, kDiagramCacheEntries, kDiagramScratchEntries)) {
        case 0:
            break;
        case zones::kCddNoMemory:
            throw std::bad_alloc();
        case zones::kCddAlreadyInitialised:
            throw base::Bug("Clock difference diagrams are already in use by another model checker");
        default:
            throw base::Bug("Clock difference diagrams could not be started");
    }
    diagramsStarted_ = true;
    if (diagramStatisticsShown()) {
        zones::ddSetCollectHook(&zones::ddPrintCollectStats);
        zones::ddSetRehashHook(&zones::ddPrintRehashStats);
    } else {
        zones::ddSetCollectHook(nullptr);
        zones::ddSetRehashHook(nullptr);
    }
    // Every clock, the hidden one included, before any deadlock atom is
    // compiled: a zone wider than the package knows cannot be tested.
    zones::ddAddClocks(model::ClockInfo::size());
}

ModelChecker::~ModelChecker() { releaseProcessState(); }

void ModelChecker::releaseProcessState() {
    // The search holds diagrams and pooled states: it goes before the
    // package and the pool.
    pipeline_.reset();
    if (initialState_ != nullptr) initialState_->release();
    initialState_ = nullptr;
    if (diagramsStarted_) zones::ddDone();
    diagramsStarted_ = false;
    if (tablesFilled_) {
        // Hidden clock, tables and cost callback, as clearGlobalTables does,
        // and the verifier's depth index and sweep-line system set with them.
        model::clearGlobalTables();
        ProcessState::resetVerifier();
    }
    tablesFilled_ = false;
    traceStore_.reset();
}

base::Handle<PropertyBuilder> ModelChecker::getPropertyBuilder() { return new PropertyBuilder(compiler_); }

PathHandle ModelChecker::getTrace(const model::GlobalState& start, search::Trace& trace,
                                  model::TCTLExpression* formula) const {
    // The trace a fastest search reports has its time within the range
    // where one of its states holds valuations past it.
    search::LateStates lateStates(model::ClockInfo::hiddenClock());
    return selectPath(*registry_, start, trace, formula, hiddenClockKept_ ? &lateStates : nullptr);
}

TCTLExpressionHandle ModelChecker::compileProperty(AbstractJob* job) {
    const VORN::expression_t property = job->getExpression();
    switch (job->getPropertyType()) {
        case kAlways:
        case kReachable:
        case kPossiblyAlways:
        case kEventually:
            return compiler_->compileTCTLExpression(property[0]);
        case kLeadsTo: {
            TCTLExpressionHandle first = compiler_->compileTCTLExpression(property[0]);
            TCTLExpressionHandle second = compiler_->compileTCTLExpression(property[1]);
            return new model::OrExpr(first, second);
        }
        default:
            throw base::Bug("Invalid property type");
    }
}

TCTLExpressionHandle ModelChecker::compileSearchedFormula(AbstractJob* job) {
    TCTLExpressionHandle formula = compileProperty(job);
    // A[] f is decided by searching for not f, A<> f by E[] not f.
    if (isUniversal(job->getPropertyType())) return formula->negate();
    return formula;
}

void ModelChecker::check(AbstractJob* job) {
#ifdef ZELKOR_FUZZING
    search::fuzzing::startCheck();
#endif
    forgetSearchOutcome();
    TCTLExpressionHandle formula = compileSearchedFormula(job);
    search::NormalisationInfo bounds;
    formula->accept(&bounds);
    run(bounds, job);
}

void ModelChecker::run(const search::NormalisationInfo& bounds, AbstractJob* job) {
    job_ = job;
    job->setResult(kUndecided);
    const auto answerPastTheRange = [&](const std::exception& failure) {
        releaseSearch();
        const int verdict = verdictPastTheRange(job);
        // A search that met the limit on one way may have left a run
        // within the range along another unsearched.
        if (verdict == kMaybe && answerWithinTheRange(job)) return;
        if (options_.reportEvaluationErrors != 0 && model::errorStream() != nullptr)
            *model::errorStream() << failure.what() << '\n';
        job->setResult(verdict);
    };
    // Until the search has said how exact it is, nothing it finds decides.
    overApproximates_ = true;
    // A search left by an exception has expanded a state only in part:
    // continuing it would miss what that state leads to, so it goes.
    try {
        runSearchAsAfresh(bounds, job);
    } catch (const model::CannotEvaluateExpression& failure) {
        releaseSearch();
        reportEvaluationFailure(failure);
        job->setResult(kMaybe);
    } catch (const model::ClockBoundsTooLarge& failure) {
        answerPastTheRange(failure);
    } catch (const zones::BoundOverflow& failure) {
        // The same limit met by a zone operation that answers no step of a
        // run (a question asked of a state, a cost), which no trace the
        // check reports passes: never a fault of the server's.
        answerPastTheRange(failure);
    } catch (...) {
        releaseSearch();
        throw;
    }
}

void ModelChecker::runSearchAsAfresh(const search::NormalisationInfo& bounds, AbstractJob* job) {
    try {
        // A continued search regenerates the states the reduction forgot
        // over exact zones, where the fresh search normalised them: they may
        // pass the range where the fresh search's do not, and its states left
        // out then decide nothing a fresh search would leave undecided.
        if (runSearch(bounds, job) || !continueSearch_) return;
    } catch (const model::RuntimeError&) {
        if (!continueSearch_) throw;
    } catch (const model::CannotEvaluateExpression&) {
        if (!continueSearch_) throw;
    }
    // The stored states come in the order the search reached them, which
    // a search without trace records does not know; the search it
    // continued, left by an exception or undecided, is not kept, so the
    // next one is fresh.
    releaseSearch();
    job->setResult(kUndecided);
    overApproximates_ = true;
    forgetSearchOutcome();
    runSearch(bounds, job);
}

void ModelChecker::forgetSearchOutcome() {
    plainZoneRounds_ = {};
    lateStates_.clear();
    tracedCost_.reset();
}

int ModelChecker::verdictPastTheRange(AbstractJob* job) {
    const int type = job->getPropertyType();
    if ((type != kReachable && type != kAlways) || initialState_ == nullptr || overApproximates_) return kMaybe;
    try {
        const TCTLExpressionHandle searched = compileSearchedFormula(job);
        if (!someValuationSatisfies(*initialState_, *searched)) return kMaybe;
    } catch (const model::ClockBoundsTooLarge&) {
        return kMaybe;
    } catch (const zones::BoundOverflow&) {
        return kMaybe;
    } catch (const model::CannotEvaluateExpression&) {
        return kMaybe;
    }
    // The trace is the start state itself; the server rebuilds it, and
    // answers as for any state whose wait it cannot hold.
    if (options_.trace != 0) job->setTraces(new search::NullTrace(), new search::NullTrace());
    return type == kReachable ? kSatisfied : kNotSatisfied;
}

void ModelChecker::releaseSearchUnlessReusable() noexcept {
    if (options_.reuse == 0) releaseSearch();
}

void ModelChecker::releaseSearch() noexcept {
    pipeline_.reset();
    // The records of a search that is gone serve nothing: the traces a check
    // hands out are copies, and the next check makes a store of its own.
    traceStore_.reset();
    // The search's states are back in the pool: the memory they took goes
    // back too, or a search that ran out of memory would leave the next
    // command none.
    system_->freePooledBlocks();
}

void ModelChecker::reportEvaluationFailure(const model::CannotEvaluateExpression& failure) const {
    std::ostream* out = model::errorStream();
    if (options_.reportEvaluationErrors == 0 || out == nullptr) return;
    *out << failure.what();
    const VORN::position_entry_t entry = model_->findPosition(failure.getExpression());
    if (!entry.path.empty()) *out << " in " << entry.path;
    *out << " at line " << entry.line << " column " << (failure.getExpression() - entry.position) << '\n';
}

bool ModelChecker::runSearch(const search::NormalisationInfo& bounds, AbstractJob* job) {
    const int type = job->getPropertyType();
    TCTLExpressionHandle formula = compileSearchedFormula(job);

    model::HeldState start(system_->initialState());
    job->initialiseState(start.get());

    // The model's own constants are the per-location filters' business: put
    // into the property's info, they would reach every location and keep
    // clocks that no location can still read from ever being freed. Only
    // whether the two together compare clock differences is taken here.
    search::NormalisationInfo withModel = bounds;
    system_->accept(&withModel);
    hasDifferenceConstraints_ = !withModel.differences.empty();
    questionCeiling_ = hasDifferenceConstraints_ ? std::nullopt : std::optional(search::largestConstant(withModel));

    const bool reachability = type == kAlways || type == kReachable;
    const bool deadlock = containsDeadlock(job->getExpression());
    // A property with `deadlock` is searched first over the plain search's
    // zones where that can decide it (see DeadlockReachability.cpp); the
    // exact search then needs the start again.
    const bool plainZonesFirst = reachability && deadlock && decidesOnPlainZones();
    const bool liveness = type == kPossiblyAlways || type == kEventually || type == kLeadsTo;
    // Leads-to, E[] and A<> likewise search over the plain search's zones
    // first (see WidenedLiveness.cpp), unless a search over the liveness
    // zones already made can be continued.
    const bool widenedLiveness = liveness && livenessWidensFirst() && !canContinue(*start, bounds, false);
    model::HeldState exactStart(plainZonesFirst || widenedLiveness ? start->copy() : nullptr);
    const bool extrapolateLU = (reachability && (!deadlock || plainZonesFirst)) || widenedLiveness;
    // A cycle that takes time would raise the hidden clock's lower bound on
    // every round and never close: the liveness searches, whose sink wants
    // no fastest trace, leave that clock free.
    prepare(std::move(start), bounds, extrapolateLU, !liveness, plainZonesFirst);

    bool inexact = hasDifferenceConstraints_ && nonZeroClockReset_;
    if (options_.normalisationMode == 3 && !extrapolateLU) inexact = true;
    if ((options_.normalisationMode == 2 || options_.normalisationMode == 3) && hasDifferenceConstraints_)
        inexact = true;
    const bool overApproximates = inexact || options_.representation == kOverApproximation;
    overApproximates_ = overApproximates;
    const bool underApproximates = options_.representation == kUnderApproximation || options_.representation >= 4;
    if (underApproximates && inexact)
        job->error(
            "Cannot use under-approximation for system with expressions over clock differences and non-zero "
            "assignments to clocks.");

    SearchOutcome outcome;
    switch (type) {
        case kAlways:
        case kReachable:
            outcome = plainZonesFirst ? checkDeadlockOnPlainZonesFirst(formula, std::move(exactStart), bounds)
                                      : checkReachability(formula);
            break;
        case kPossiblyAlways:
        case kEventually:
            outcome = widenedLiveness ? checkLivenessWidenedFirst(type, formula, std::move(exactStart), bounds)
                                      : checkLiveness(formula);
            break;
        case kLeadsTo:
            outcome = widenedLiveness ? checkLivenessWidenedFirst(type, formula, std::move(exactStart), bounds)
                                      : checkLeadsTo(formula);
            outcome.found = !outcome.found;
            break;
        default:
            throw base::Bug("Unsupported property type.");
    }

    int verdict = outcome.found ? (overApproximates ? 1 : 0) : (underApproximates ? 1 : 2);
    if (type == kAlways || type == kEventually || type == kLeadsTo) verdict = 2 - verdict;
    bool decided = !outcome.leftOutLateStates || decidedDespiteLateStates(outcome);
    // A fastest search that left out valuations past the range in time and
    // found nothing within it: where no run reaches the formula at any time,
    // which a search without the time, leaving nothing out, shows, nothing
    // was missed.
    if (!decided && !outcome.found && reachability && hiddenClockKept_ && !overApproximates &&
        !reachedAtAnyTime(job, formula, bounds, extrapolateLU, plainZonesFirst).value_or(true))
        decided = true;
    if (!decided) verdict = 1;
    // The limit that left whole states out is what made the answer maybe,
    // reported as where it ends a search.
    if (!decided && !continueSearch_ && leavesOutWholeStates_ && options_.reportEvaluationErrors != 0 &&
        model::errorStream() != nullptr)
        *model::errorStream() << model::ClockBoundsTooLarge().what() << '\n';

    if (outcome.found && decided && !overApproximates && options_.trace != 0 && traceStore_) {
        job->setTraces(traceStore_->createTrace(outcome.firstIndex),
                       traceStore_->createTrace(outcome.firstIndex, outcome.secondIndex));
        if (options_.trace == kFastestTrace) tracedCost_ = outcome.cost;
    }

    static constexpr int kResults[] = {kSatisfied, kMaybe, kNotSatisfied};
    job->setResult(kResults[verdict]);
    return decided;
}

std::optional<bool> ModelChecker::reachedAtAnyTime(AbstractJob* job, const TCTLExpressionHandle& formula,
                                                   const search::NormalisationInfo& bounds, bool extrapolateLU,
                                                   bool plainZonesFirst) {
    model::HeldState start(system_->initialState());
    job->initialiseState(start.get());
    model::HeldState exactStart(plainZonesFirst ? start->copy() : nullptr);
    // The states the check's own search left out stay what it reports.
    const search::LateStates timed = lateStates_;
    base::ScopeExit keep([&] { lateStates_ = timed; });
    // The hidden clock freed, as nothing the model or the formula reads is
    // the time: the search leaves nothing out for being late.
    prepare(std::move(start), bounds, extrapolateLU, false, plainZonesFirst);
    try {
        const SearchOutcome outcome = plainZonesFirst
                                          ? checkDeadlockOnPlainZonesFirst(formula, std::move(exactStart), bounds)
                                          : checkReachability(formula);
        if (!outcome.leftOutLateStates) return outcome.found;
    } catch (const model::RuntimeError&) {
    } catch (const model::CannotEvaluateExpression&) {
    } catch (const zones::BoundOverflow&) {
    }
    // A limit or a fault decides nothing.
    releaseSearch();
    return std::nullopt;
}

void ModelChecker::prepare(model::HeldState state, search::NormalisationInfo bounds, bool extrapolateLU,
                           bool keepsHiddenClock, bool recordsSteps) {
    const int hidden = model::ClockInfo::hiddenClock();
    hiddenClockKept_ = options_.trace == kFastestTrace && hidden >= 0 && keepsHiddenClock;
    leavesOutWholeStates_ = options_.trace == 0 && keepsHiddenClock;
    if (hiddenClockKept_) {
        if (bounds.upperBounds.size() <= static_cast<size_t>(hidden))
            bounds.upperBounds.resize(static_cast<size_t>(hidden) + 1, search::NormalisationInfo::kNone);
        // The fastest trace measures time with it. An upper constant beyond
        // every bound and no lower one: the normalisation keeps how early a
        // state is reached and frees how late, so that a zone covers what it
        // holds reached no earlier, and a cycle that takes time closes (see
        // LULocalNormalisationFilter).
        bounds.upperBounds[static_cast<size_t>(hidden)] = zones::kNoLimit;
    }

    if (canContinue(*state, bounds, extrapolateLU)) {
        continueSearch_ = true;
        return;  // the state goes back to its pool
    }
    continueSearch_ = false;
    if ((options_.trace == kFastestTrace || options_.trace == 4) && hasDifferenceConstraints_)
        throw SystemException("Cannot find slowest or fastest trace for models with difference constraints.");

    traceStore_ = options_.trace != 0 || recordsSteps ? new search::MemoryTraceStore() : nullptr;
    if (initialState_ != nullptr) initialState_->release();
    initialState_ = state.handOver();
    initialState_->setTraceIndex(traceStore_ ? traceStore_->push(model::ConstEdgeArray(), -1) : -1);

    bounds_ = std::move(bounds);
    extrapolateLU_ = extrapolateLU;
    crossedConstants_.clear();
    chooseNormalisation(extrapolateLU);
    pipeline_.reset();
}

bool ModelChecker::leavesOutLateStates() const { return hiddenClockKept_ || leavesOutWholeStates_; }

bool ModelChecker::decidedDespiteLateStates(const SearchOutcome& outcome) {
    return outcome.found && outcome.foundWithinTheRange;
}

bool ModelChecker::canContinue(const GlobalState& state, const search::NormalisationInfo& bounds,
                               bool extrapolateLU) const {
    return pipeline_ != nullptr && !keptSearchLeftStatesOut_ && pipeline_->canContinue() && keepsPassedStates(pipeline_->passedWaitingList()) &&
           !hasDifferenceConstraints_ && bounds == bounds_ && initialState_ != nullptr &&
           state.equals(*initialState_) && costFunction_ == nullptr && supCost_ == nullptr &&
           pruneCost_ == nullptr && options_.representation != kUnderApproximation && options_.reuse != 0 &&
           extrapolateLU == extrapolateLU_ && crossedConstants_.empty();
}

void ModelChecker::chooseSorting(int order) {
    if (order == 2)
        registry_->set(search::names::SORTING, &randomSortingFilterFactory);
    else
        registry_->erase(search::names::SORTING);
}

void ModelChecker::chooseNormalisation(bool extrapolateLU) {
    namespace names = search::names;
    const bool hiddenClock = model::ClockInfo::hiddenClock() >= 0;
    const char* chosen = nullptr;
    switch (options_.normalisationMode) {
        case 0:
            if (hasDifferenceConstraints_)
                chosen = names::DIFFERENCE_NORMALISATION;
            else if (extrapolateLU || hiddenClock)
                chosen = names::LU_LOCAL_NORMALISATION;
            else
                chosen = names::LOCAL_NORMALISATION;
            break;
        case 1:
            chosen = names::DIFFERENCE_NORMALISATION;
            break;
        case 2:
            chosen = hiddenClock ? names::LU_LOCAL_NORMALISATION : names::LOCAL_NORMALISATION;
            break;
        case 3:
            chosen = names::LU_LOCAL_NORMALISATION;
            break;
        case 4:
            registry_->erase(names::NORMALISATION);
            return;
        default:
            return;
    }
    registry_->alias(names::NORMALISATION, chosen);
}

}  // namespace verifier
