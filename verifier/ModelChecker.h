#pragma once

// The model checker owns one compiled model and checks one property at a
// time for the server. At most one exists at a time: it fills the
// process-wide runtime tables (clocks, channels, variables), the clock
// difference diagram package and the list factories' values, and empties
// them again when it goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "lang/TimedAutomataSystem.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "pipeline/ConnectableCollection.h"
#include "search/FilterConfiguration.h"
#include "search/LateStates.h"
#include "search/ReachabilityFilter.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/trace/TraceStore.h"
#include "verifier/AbstractJob.h"
#include "verifier/Options.h"
#include "verifier/Path.h"
#include "verifier/SearchLists.h"

namespace compiler {
class Compiler;
}

namespace verifier {

class AskingWithinInvariants;
class ExactFinds;
class PropertyBuilder;
class SearchSlice;
class StopSink;

// How a check of a property with `deadlock` searched the plain search's
// zones.
struct PlainZoneRounds {
    // Rounds searched over them, each but the first with more constants
    // crossed than the one before; 0 where they were not searched.
    int rounds = 0;
    // Whether a round held back a find that no run of its steps reaches.
    bool heldBack = false;
    // Whether the exact search answered, in its turns beside them or alone
    // after them.
    bool exactSearch = false;
    // The states the rounds visited together, and those the exact search
    // visited, whichever answered (none where it took no turn and was not
    // needed after them).
    long roundsVisited = 0;
    long exactVisited = 0;
};

// What a search reports: whether it found what it searched for (for
// leads-to: whether a counterexample was found) and the trace-store indices
// where the trace to it starts and, for a loop, ends (-1 for none).
struct SearchOutcome {
    bool found = false;
    int firstIndex = -1;
    int secondIndex = -1;
    // A reachability search's cost of what it found, where the trace has a
    // cost function.
    int32_t cost = 0;
    // Whether what it found has a valuation at a time within the clock
    // range: a cost below its top, or at it with a bound that is not strict
    // (the cost itself drops strictness).
    bool foundWithinTheRange = false;
    // Whether a fastest-trace search left out states whose time lies past
    // the clock range (see search::LateStates).
    bool leftOutLateStates = false;
    // Whether a liveness witness found ends in a valuation that can never
    // act, rather than in a cycle or a wait for ever.
    bool endsBlocked = false;
};

class ModelChecker : public base::Object {
public:
    // Compiles `model` (which must outlive the checker) with a copy of
    // `options`, adds the hidden depth counter (trace 2) or clock "#tau"
    // (trace 3), starts the clock difference diagram package, sets up the
    // filter registry and takes the initial state.
    //
    // Throws what the model makes fail, which the server answers as client
    // input: RuntimeError (table and clock limits), CannotEvaluateExpression
    // (compile-time evaluation), UndefinedRangeException (the analyser).
    // std::bad_alloc when the diagram package has no memory; Bug when
    // another checker is alive. Whatever the failure, the process-wide
    // state is as before the construction (tables empty, no hidden clock,
    // no cost callback, diagram package stopped, no sweep-line system),
    // except the client's search options.
    ModelChecker(VORN::TimedAutomataSystem* model, const Options& options);

    // Gives the stored initial state back to its pool, drops the search and
    // empties the process-wide state the constructor filled. Every state of
    // the system's pool held elsewhere (the server's current state) must be
    // given back before.
    ~ModelChecker() override;

    ModelChecker(const ModelChecker&) = delete;
    ModelChecker& operator=(const ModelChecker&) = delete;

    // The model record the checker was built from.
    VORN::TimedAutomataSystem* getModel() const { return model_; }
    // The compiled model; its pool supplies every state of the checker.
    base::Handle<model::System> getSystem() const { return system_; }

    // A new property builder over this checker's compiler, for one request
    // (the caller holds the only handle).
    base::Handle<PropertyBuilder> getPropertyBuilder();

    // The run of `trace` from `start` replayed through this checker's
    // successor and delay filters, chosen by `formula` (null: the first
    // run); null when no run survives. See selectPath (TraceReplay.h).
    PathHandle getTrace(const model::GlobalState& start, search::Trace& trace, model::TCTLExpression* formula) const;

    // For an E<> or A[] check answered with a trace (zones) whose run the
    // rebuild cannot hold within the clock range: searches the
    // job's start again over exact zones, leaving out every state past the
    // range, for a run within it, within a budget of states. Where one is
    // found, it becomes the job's trace (setTraces) and the answer is true;
    // the verdict stays. False where there is none, or the search met a
    // limit or a fault. Either way nothing of this search is kept: the next
    // check searches afresh.
    bool searchTraceWithinTheRange(AbstractJob* job);

    // Checks the job's property: the verdict goes to the job through
    // setResult (2 satisfied, 3 not satisfied, 4 maybe) and, when a trace
    // was asked for and the verdict is exact, setTraces. An evaluation
    // failure inside the search (CannotEvaluateExpression,
    // ClockBoundsTooLarge) ends it, and it is never continued: the verdict
    // is 4, but for a clock value past the zone library's range met by an
    // E<> or A[] check whose start state decides it (verdictPastTheRange),
    // or that a search within the range decides (answerWithinTheRange).
    //
    // Throws: SystemException (a fastest trace over difference constraints);
    // RuntimeError (runtime limits met by the property or the search:
    // "Too many clock difference constraints (more than 1048576)", "Deadlocked
    // part too large: more than 1000 zones or 300000000 steps", ...);
    // CannotEvaluateExpression and UndefinedRangeException while compiling
    // the property; whatever AbstractJob::error throws (under-approximation
    // of an inexact model, liveness and leads-to properties, which this
    // build does not check yet); Bug for an invalid property type or
    // option. After any exception the checker stays usable and the next
    // check searches afresh; it holds nothing of the failed search (see
    // releaseSearch). After a check that ends normally the search stays for
    // a later check to continue, and the lists it registered with the job's
    // statistics stay readable, until the next check or releaseSearch.
    void check(AbstractJob* job);

    // Lets go of the search kept for a later check: its lists, its trace
    // records and the state blocks it left in the pool, so that the checker
    // holds no more memory than its model needs. The next check searches
    // afresh. For a server that ran out of memory after a check (in the
    // trace of its reply, say) as well as for a check that failed.
    void releaseSearch() noexcept;
    // releaseSearch unless the checker's options let a later check continue
    // the search (reuse on).
    void releaseSearchUnlessReusable() noexcept;

    // ---- read by tests ----

    // Whether the last check continued the search of the check before it.
    bool continuedSearch() const { return continueSearch_; }
    // The registry the searches take their filters from.
    const search::FilterConfiguration& registry() const { return *registry_; }
    // The initial state stored by the last check (null before any check).
    const model::GlobalState* storedInitialState() const { return initialState_; }
    // How the last check searched the plain zones for a deadlock.
    const PlainZoneRounds& plainZoneRounds() const { return plainZoneRounds_; }
    // Whether the search that answered the last check left out states past
    // the clock range (see search::LateStates).
    bool leftOutLateStates() const { return lateStates_.any(); }
    // The work a search within the range (searchTraceWithinTheRange) may
    // do, in words of the zones it visits: it visits at most this over the
    // words of one zone (the square of the clocks with the reference clock).
    static constexpr long kZoneWordsWithinTheRange = 100000L * 25;
    // The states the last search within the range visited (0 before one).
    long visitedWithinTheRange() const { return visitedWithinTheRange_; }

private:
    // The construction's steps; the constructor undoes them when one fails.
    void build();
    void startDiagrams();
    // Undoes what construction did to process-wide state, in the order of
    // destruction: the search, the stored initial state, the diagram
    // package, the tables with the hidden clock and the cost callback, and
    // with the tables the verifier's depth index and sweep-line system.
    // Only what was done is undone, so that a construction that failed for
    // another checker's sake leaves that one's state alone.
    void releaseProcessState();

    // The job's property as compiled state formulas: operand 0, or for
    // leads-to both operands carried in one OrExpr.
    model::TCTLExpressionHandle compileProperty(AbstractJob* job);
    // The same, negated for A[] and A<>: the formula the search looks for.
    model::TCTLExpressionHandle compileSearchedFormula(AbstractJob* job);
    // Runs the check under the evaluation-failure handler; after any
    // exception the search is released.
    void run(const search::NormalisationInfo& bounds, AbstractJob* job);
    // runSearch, and where a continued search meets an error about a state
    // (a clock past the range, an expression it cannot evaluate) or leaves
    // out states past the range undecided, the search afresh: a continued
    // search judges stored states a fresh one, stopping at its first find,
    // may never reach, and regenerates the states the reduction forgot
    // without normalising them, and it answers as a fresh search would.
    void runSearchAsAfresh(const search::NormalisationInfo& bounds, AbstractJob* job);
    // Forgets what a search of the check left for its verdict: the rounds
    // of the deadlock search, the states it left out, its trace's cost.
    void forgetSearchOutcome();
    // Searches for the job's property and gives the job its verdict and
    // trace; false where states it left out past the range left the
    // verdict undecided (maybe).
    bool runSearch(const search::NormalisationInfo& bounds, AbstractJob* job);
    void reportEvaluationFailure(const model::CannotEvaluateExpression& failure) const;
    // The verdict of a check whose search met a clock value past the zone
    // library's range and ended there. The start state's own valuations lie
    // inside the range, and are reached whatever lies past it: where one of
    // them satisfies the formula that an E<> check looks for it holds, where
    // one breaks an A[] check's formula it fails (a trace, when one was
    // asked for, of no step), unless the search over-approximates; any
    // other check, or one that its start state does not decide (evaluating
    // the formula on it meets the same limit or fails), is maybe.
    int verdictPastTheRange(AbstractJob* job);
    // For an E<> or A[] check (traces 0 to 2, zones) whose search met a
    // clock value past the range: searches the job's start again within the
    // range (searchWithinTheRange). A run found there decides: the verdict
    // goes to the job (setResult), with its trace where one was asked for,
    // and the answer is true. False where none is found.
    bool answerWithinTheRange(AbstractJob* job);
    // Searches the job's start of an E<> or A[] check (zones, the search not
    // over-approximating; a fastest trace only where it is the fastest of
    // all, see fastestOfAll) again over exact zones,
    // leaving out every state past the range, for a state satisfying the
    // searched formula, within a budget of states; where one is found and a
    // trace was asked for, its run becomes the job's trace (setTraces).
    // Answers whether one was found; false also where the search met a
    // limit or a fault. Nothing of this search is kept: the next check
    // searches afresh.
    bool searchWithinTheRange(AbstractJob* job);
    // Whether the search within the range, which found a state at `cost`,
    // found it at the least time of every run: at no more than the cost of
    // the trace the check's own search found (tracedCost_), or, without
    // one, where the search ran to its end within its budget and left out
    // no state whole sooner.
    bool fastestOfAll(int32_t cost, bool ranToItsEnd) const;
    // Whether the job's formula (searched for, `formula`) is reached at any
    // time: its search run again from the start with the fastest trace's
    // hidden clock freed, which leaves out nothing for being late (and, of
    // `extrapolateLU` and `plainZonesFirst`, as the check's own search).
    // Nothing where that search meets a limit or a fault, or leaves states
    // out. Nothing of it is kept for a trace: it finds, if anything, no
    // fastest run.
    std::optional<bool> reachedAtAnyTime(AbstractJob* job, const model::TCTLExpressionHandle& formula,
                                         const search::NormalisationInfo& bounds, bool extrapolateLU,
                                         bool plainZonesFirst);
    // Decides on reuse (hasDifferenceConstraints_ taken for `bounds`
    // already), and otherwise stores the state as the new initial state and
    // sets up the next search. With
    // `keepsHiddenClock` the fastest trace's hidden clock keeps its lower
    // bounds, the least time since the start, exact and loses its upper
    // ones, with or without LU extrapolation; without, it gets no constant
    // and is freed like a clock nothing compares. With `recordsSteps` the
    // search keeps its steps in a trace store also when no trace was asked
    // for.
    void prepare(model::HeldState state, search::NormalisationInfo bounds, bool extrapolateLU, bool keepsHiddenClock,
                 bool recordsSteps = false);
    bool canContinue(const model::GlobalState& state, const search::NormalisationInfo& bounds,
                     bool extrapolateLU) const;
    void chooseNormalisation(bool extrapolateLU);
    // Registers the sorting filter of search order `order` (random depth
    // first shuffles the successors of a state), or none.
    void chooseSorting(int order);

    // The searches (verifier/SearchAssembly.cpp).
    // With `sliced`, a search that runs in slices (see searchSlice).
    void makeCollection(bool sliced = false);
    // Whether the search prepared leaves out the states past the clock
    // range: a fastest trace's, whose hidden clock keeps its lower bounds,
    // and a reachability search that reports no trace, which leaves out
    // whole every successor whose zone the zone library cannot hold, so
    // that such a state met before a find does not end the search. (A
    // trace would be rebuilt over exact zones, which may not hold its
    // steps where the search's abstracted ones did.)
    bool leavesOutLateStates() const;
    // The verdict of a reachability check whose search left out such states:
    // what it found stands where it costs less than every one of them (time
    // 1073741822, the top of the range, may stand for later times of a
    // formula that is no zone); what it did not is maybe.
    static bool decidedDespiteLateStates(const SearchOutcome& outcome);
    using StateFilter = pipeline::AbstractFilter<model::GlobalState, model::GlobalState>;
    // Gives the pipeline made what a search for `formula` reads as it
    // starts: the formula, its costs and how it normalises.
    void setSearchOptions(const model::TCTLExpressionHandle& formula);
    // With `beforeSink`, what the search finds goes through it to the end
    // sink.
    SearchOutcome checkReachability(const model::TCTLExpressionHandle& formula, StateFilter* beforeSink = nullptr);
    // A reachability search run in slices (see SearchSlices.h): what it
    // keeps from one slice to the next, made for the pipeline prepared and
    // made (makeCollection with `sliced`), with the finds of a deadlock
    // round before its end sink or none.
    struct SlicedSearch {
        SlicedSearch(search::ReachabilityFilter& search, ExactFinds* finds, bool reportsProgress);
        ~SlicedSearch();
        ExactFinds* finds;
        std::unique_ptr<SearchSlice> slice;
        // Made at the first slice.
        std::unique_ptr<StopSink> sink;
        bool started = false;
    };
    // The next slice of `run`'s search, the pipeline prepared: from the
    // start, or on from where the last slice stopped, until the search
    // ends or its list has visited `end` states. The outcome where it
    // ended (as checkReachability's), nothing where it stopped at `end`
    // with states still waiting. Passes on what the search throws, after
    // which the search cannot go on.
    std::optional<SearchOutcome> searchSlice(const model::TCTLExpressionHandle& formula, SlicedSearch& run,
                                             long end);
    // What a search whose end sink is `sink` found.
    SearchOutcome outcomeOf(StopSink& sink);

    // Properties with `deadlock` (verifier/DeadlockReachability.cpp).
    // Whether the search over the plain search's zones can decide the
    // property with these options, the model and the property's bounds
    // (hasDifferenceConstraints_ taken for them).
    bool decidesOnPlainZones() const;
    // Runs the search prepared over the plain search's zones, refined in
    // rounds where it invents a deadlock, and, once the rounds no longer
    // grow, the search over exact zones from `exactStart` in turns beside
    // them, until one of the two answers; where the rounds do not decide,
    // the exact search goes on alone.
    SearchOutcome checkDeadlockOnPlainZonesFirst(const model::TCTLExpressionHandle& formula,
                                                 model::HeldState exactStart,
                                                 const search::NormalisationInfo& bounds);
    // The search over exact zones of a check with `deadlock`, run in turns
    // in the middle of the rounds' searches (DeadlockReachability.cpp).
    class ExactWay;
    // The outcome of the search prepared over the plain zones, where it
    // decides: nothing found, or a state found whose steps reach the formula
    // over exact zones too. Between rounds more constants are crossed where
    // finds were held back, and the search starts again; nothing where a
    // round crosses none more or meets a fault (or, for tests, where the
    // rounds have searched past their bound, RoundBound), or where `exact`
    // answered in one of its turns.
    std::optional<SearchOutcome> searchPlainZones(const model::TCTLExpressionHandle& formula, ExactWay& exact);
    // One round: the search as prepared, each find replayed over exact
    // zones by `finds`, which stops it at its first find held back once it
    // has visited `stopPast` states; the first round (`stopPast` 0) once it
    // has visited kFirstRoundMore states past its first find held back.
    // `exact` takes its turns in the middle of it, once the rounds before
    // this one (`visitedBefore`) and this one have visited the states its
    // next turn waits for; nothing where `exact` answered in one.
    std::optional<SearchOutcome> searchHoldingBack(const model::TCTLExpressionHandle& formula, ExactFinds& finds,
                                                   long stopPast, ExactWay& exact, long visitedBefore);
    // What a search is made of, for a search put aside while another is the
    // checker's: its pipeline, trace store, initial state, bounds, crossed
    // constants, late states and flags (see the members below).
    struct SearchParts {
        std::unique_ptr<search::ReachabilityFilter> pipeline;
        base::Handle<search::TraceStore> traceStore;
        model::GlobalState* initialState = nullptr;
        search::NormalisationInfo bounds;
        std::vector<uint8_t> crossedConstants;
        search::LateStates lateStates{-1};
        bool extrapolateLU = false;
        bool continueSearch = false;
        bool keptSearchLeftStatesOut = false;
    };
    // Exchanges the checker's search for `other` and chooses the
    // normalisation of the one that becomes the checker's.
    void swapSearch(SearchParts& other);
    // Lets go of a search put aside: its pipeline, its trace records and
    // its initial state.
    static void dropSearch(SearchParts& parts) noexcept;
    // Makes the next search start afresh from the initial state, with
    // `crossed` for its crossed constants.
    void refineTo(std::vector<uint8_t> crossed);
    // The formula whose parts a state found costs for the end sink (see
    // MinCostSink), or null.
    model::TCTLExpression* costedParts(const model::TCTLExpressionHandle& formula) const;
    SearchOutcome checkLiveness(const model::TCTLExpressionHandle& formula);
    SearchOutcome checkLeadsTo(const model::TCTLExpressionHandle& formula);
    // Leads-to, E[] and A<> searched first over the zones of the plain
    // reachability search (verifier/WidenedLiveness.cpp). Whether these
    // options, the model and the property let it: exact representation,
    // automatic normalisation, no clock differences
    // (hasDifferenceConstraints_ taken).
    bool livenessWidensFirst() const;
    // Runs the check of `type` (kLeadsTo, kPossiblyAlways or kEventually)
    // prepared over widened zones; where it finds no witness there, or one
    // that a widened start cannot invent (see the head of
    // WidenedLiveness.cpp), that is the answer. Otherwise (or at a fault)
    // the search is dropped and the check runs again over the liveness zones
    // from `exactStart`, whose answer and trace are the check's. An outcome
    // as checkLeadsTo's or checkLiveness's.
    SearchOutcome checkLivenessWidenedFirst(int type, const model::TCTLExpressionHandle& formula,
                                            model::HeldState exactStart, const search::NormalisationInfo& bounds);
    // Lets the search kept for the next check point at nothing of this
    // one: neither the sink nor the check that fed it, nor the formula.
    // Called when a search that uses the kept one ends, whichever way.
    void detachPipeline() noexcept;
    // A liveness or leads-to checker as both set-ups run it.
    using LivenessSearch = pipeline::CompoundFilter<model::GlobalState, std::pair<int, int>>;
    // Connects a stop sink, gives the checker its keys in order, and runs
    // it from `start`, finishing it on every path; answers what the sink
    // received. The liveness search widens its zones by lower/upper bounds
    // where `widened` (keys::EXTRAPOLATE_LU), else by the largest constant.
    SearchOutcome runLivenessSearch(LivenessSearch& checker, const model::TCTLExpressionHandle& formula,
                                    model::GlobalState* start, bool widened = false);

    VORN::TimedAutomataSystem* model_;
    base::Handle<compiler::Compiler> compiler_;
    base::Handle<model::System> system_;
    bool nonZeroClockReset_ = false;
    // Whether the model and the property being checked compare clock
    // differences.
    bool hasDifferenceConstraints_ = false;
    // The largest constant of the model and the property being checked,
    // above which a state may be loosened for the formula's question (see
    // keys::LOOSENED_QUESTIONS); none where they compare clock differences.
    std::optional<int32_t> questionCeiling_;
    bool extrapolateLU_ = false;
    // Whether what the last search finds may be no real state (an
    // over-approximation, or a normalisation that is not exact).
    bool overApproximates_ = false;
    bool continueSearch_ = false;
    // Whether the prepared search keeps the fastest trace's hidden clock.
    bool hiddenClockKept_ = false;
    // Whether the search prepared leaves out, whole, the successors past the
    // clock range (see leavesOutLateStates).
    bool leavesOutWholeStates_ = false;
    // What construction has done so far to process-wide state.
    bool tablesFilled_ = false;
    bool diagramsStarted_ = false;
    Options options_;
    model::CostFunction costFunction_ = nullptr;
    model::CostFunction supCost_ = nullptr;
    model::CostFunction pruneCost_ = nullptr;
    base::Handle<search::FilterConfiguration> registry_;
    // What makes the passed/waiting lists of the next reachability search.
    search::PassedWaitingListFactory listFactory_ = &makePassedWaitingList;
    std::unique_ptr<search::ReachabilityFilter> pipeline_;
    AbstractJob* job_ = nullptr;
    model::GlobalState* initialState_ = nullptr;
    search::NormalisationInfo bounds_;
    // The constants the lower/upper normalisation crosses, a flag per
    // location and clock (see keys::CROSSED_CONSTANTS): where a search over
    // the plain zones was refined, none in every other search. A search
    // with some is never continued.
    std::vector<uint8_t> crossedConstants_;
    PlainZoneRounds plainZoneRounds_;
    base::Handle<search::TraceStore> traceStore_;
    // The states the last reachability search left out (see
    // leavesOutLateStates), none before the check's first; for no clock
    // before construction ends.
    search::LateStates lateStates_{-1};
    // What the searches that leave out no state pass for keys::LATE_STATES
    // (a reachability check's under trace 1 and 2): nothing left out, a
    // state its invariants take past the range loosened at the ceiling.
    search::LateStates loosenedStates_{0};
    // The cost of the trace the check's search found, where it is a fastest
    // one (trace 3); none before.
    std::optional<int32_t> tracedCost_;
    // Whether the search kept left states out: continuing it would take
    // their absence for a search that found nothing there.
    bool keptSearchLeftStatesOut_ = false;
    long visitedWithinTheRange_ = 0;
};

}  // namespace verifier
