// Reachability properties with `deadlock` (E<> and A[]), searched first over
// the zones the plain search keeps, refined where they invent a deadlock.
//
// Whether a valuation is deadlocked depends on every guard and invariant the
// valuation meets, lower bounds and upper bounds alike, so the exact search
// abstracts zones only as far as all of its constants allow (the maximal
// constants per location) and not by the lower and upper constants apart, as
// the plain search does. That search can store many times the states of the
// plain one: the mutual exclusion protocol with K = 10 at eight processes
// stores forty times as many, where every one of them is free of deadlock.
//
// The plain search's zones hold every valuation a run reaches, and more. So
// where none of its states has a valuation that satisfies the formula, no
// run reaches one, and that is the answer. The valuations it holds beyond
// the runs lie partly outside the invariants (the abstraction drops upper
// bounds), where every valuation counts as deadlocked: the atoms are asked
// of the valuations within the invariants only, where every run stays.
//
// Each state found (a find) has its steps followed again from the start
// over exact zones as the search goes (ExactFinds): a run of the same steps
// that ends in a valuation satisfying the formula, at no higher cost, makes
// it go on to the end sink as an answer, with that run as its trace. A find
// that no run of its steps reaches is held back. Its zone held an abstracted
// valuation that is deadlocked where the valuations it stands for are not:
// one above a constant a guard of a process reads as an upper bound, which
// the lower/upper abstraction lets pass the constant where no lower bound is
// compared with it (or below one read as a lower bound). Crossing such a
// clock's constants where the process is (keys::CROSSED_CONSTANTS) keeps it
// on its side of them. ConstantCrossings chooses what to cross by following
// the steps of the finds held back with each candidate; the search then
// starts again with the constants crossed, and the rounds go on until one
// holds nothing back (or, with a cost, nothing cheaper than its answer).
// What a round would search after its finds are chosen from is searched
// again anyway, so the first round, over the plain zones, stops soon after
// its first find held back: once it has visited a few states more
// (kFirstRoundMore), reading every find on the way for a run's deadlock,
// since a run often reaches one found soon after one that no run reaches,
// in the same locations or others, and answers there at once. Only its
// first find held back is kept for the choice of crossings, as if it had
// stopped there. A crossing is carried to every location that reads the
// clock alike (AlikeReads): processes of one shape, with the same
// constants or constants of their own, invent one deadlock each, and one
// round keeps it apart in all of them. Processes of
// different shapes can each invent their own, and each crossing may bring
// out the next, deeper in the search: every later round goes on until it
// has visited twice the states of the round before (or holds finds in
// eight different locations), stops at its next find held back, and holds
// back unread the finds in locations it holds one of already. So a round
// that stops has visited at least twice the states of the one before (the
// first counts those it had visited at its first find held back), the
// stopped rounds together cost about twice the last of them at most, and
// the rounds no longer grow in number with the processes that invent a
// deadlock, nor the check quadratically with them.
//
// Which of the rounds and the exact search costs less is not known in
// advance: the exact search keeps zones apart at every constant of every
// clock, and on networks of many clocks it visits many times the states of
// the rounds (ten times and more); where the plain zones are as fine as
// the exact ones (processes in turn that compare no constants apart), it
// visits as many states as one round, and the rounds cost more, a round or
// two before their last. So the exact search is not a fallback past a
// budget: it races the rounds, taking turns with them, wherever they stop
// growing. Costs are counted in visited states, the states a search takes
// from its waiting list to explore (a visited state of the exact search
// costs within about twice one of a round, either way).
//
// While every round after the first stops past twice the states of the one
// before, the rounds grow geometrically: the stopped rounds from the second
// on visit at most twice the last of them, and the rounds together at most
// the first round (a part of the plain search) and three times their
// largest round. A round searches zones no finer than the exact search's
// (the lower and upper constants of each clock apart, each constant only
// where it is crossed against the largest one), and visits about as many
// states at most: on the networks measured (bench/results, 33d7cf8), where
// both searched every state, the largest round visited at most 1.2 times
// the states of the exact search alone (processes in turn: as many; the
// random networks: as many down to a tenth and less), and where a
// deadlock is found, up to 1.6 times, having met it later (75 states
// against 46). So growing rounds cost at most about five times the exact
// search, and where they answer, the exact search takes no turn and costs
// nothing.
//
// A later round that ends without having visited twice the states of the
// one before (it searched every state it reaches, or held finds back in
// eight locations first) while another round is wanted shows that the
// rounds no longer grow: each further one may search about as much again,
// for as many rounds as there are constants left to cross (processes of
// shapes of their own, whose crossings carry to no other process, bring
// out their invented deadlocks one round after another). From there on
// the exact search takes turns beside them (ExactWay, kExactTurns): its
// first at once, where the rounds have visited W states in all, each turn
// searching until it has visited a quarter of the states the rounds have
// (at T: T / 4), the next once the rounds have visited twice as many. It
// takes its turns in the middle of a round's search, at a transition
// (SearchSlices.h), so a round never stops for it; its own search stops
// between two states at its share and goes on from there at its next turn
// over the states it keeps, judging none twice. Whichever answers first
// decides, and the other's search goes at once. The turns come when the
// rounds have visited T = W, 2 W, 4 W, ... states in all, and the one at T
// lets the exact search visit T / 4. So:
// - where the rounds answer, having visited R states, the exact search
//   visited at most R / 4 (its last turn came at some T <= R): the check
//   costs at most 1.25 R. Where the exact search alone is cheaper, it had
//   not answered at that turn either: E > T / 4 > R / 8, and the check
//   costs at most 10 E;
// - where the exact search answers, at E states, in a turn at T > W, it
//   had not answered in the turn at T / 2: E > T / 8, so the rounds had
//   visited T < 8 E, and the check costs at most 9 E; in its first turn,
//   at most W + E;
// - where the rounds give up (no constant left to cross, a fault) at
//   G < 2 T after a turn at T that did not answer (E > T / 4), the exact
//   search goes on alone: at most G + E < 9 E.
// So the check costs at most 1.25 times the rounds alone where they are the
// cheaper way, and at most ten times the exact search alone where it is,
// besides W, what the rounds visited while they grew (at most about five
// times the exact search): a small constant times the cheaper way, without
// knowing which that is, and just the rounds alone wherever they keep
// growing. Each turn passes once over the states the exact search keeps,
// which costs a small part of a visit each; the turns double, so their
// number grows with the logarithm of the rounds' states. Between its turns
// the exact search keeps what it stored: the check's memory is that of the
// way that answers and what the other kept when it stopped, which goes
// then (where the rounds give up, theirs goes before the exact search goes
// on alone).
//
// Every verdict is exact. Crossing only raises constants, so every round's
// zones still hold every valuation a run reaches: nothing found is the
// answer, and an answer passed on is a run's. Each round crosses at least
// one constant more than the last, or the exact search answers: where each
// process's location crosses every clock it reads, a deadlocked abstracted
// valuation stands for a deadlocked valuation its steps reach (see
// LULocalNormalisationFilter), so rounds end. A fault met in any round or
// replay (a limit of the deadlocked parts, a zone beyond the zone library's
// range, an expression that cannot be evaluated) sends the check to the
// exact search, which meets it or not in its own way; a fault the exact
// search meets in a turn waits, the rounds going on alone, and passes on
// only where they give up, as it would have from the exact search alone.
// The exact search run in turns answers as it does at once: it explores
// the same states in the same order, from the waiting states it keeps,
// with the states it stored already judged (and its end sink, with the
// cheapest cost found so far, kept from turn to turn), and the atoms judge
// every valuation in its turns, as in its search alone.
//
// A shortest or fastest trace stays so: every state of a run lies in a state
// of the search reached no later than it (no deeper, no later in time), so
// the cheapest find costs no more than the cheapest run, and a find confirmed
// at its own cost is a cheapest one. A held-back find costs the search no
// pruning (the sink never sees it); where one is cheaper than the answer,
// another round searches.
//
// The plain zones decide only where they are what the exact search would
// widen: zones, compact or not (bit-state hashing and convex hulls answer as
// they do), without clock differences (whose normalisation does not depend
// on the property). Every search cuts its start by the invariants before it
// asks anything of it, as it cuts every state after a delay, so a client's
// start state partly outside them is asked about within them alike.

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "search/deadlock/DeadlockTooLarge.h"
#include "search/lists/PassedWaitingList.h"
#include "verifier/ConstantCrossings.h"
#include "verifier/DeadlockAtoms.h"
#include "verifier/ExactFinds.h"
#include "verifier/FindReplay.h"
#include "verifier/ModelChecker.h"
#include "verifier/RoundBound.h"
#include "verifier/SearchLists.h"
#include "verifier/SearchSlices.h"
#include "zones/BoundOverflow.h"

namespace verifier {

namespace {

// What `attempt` answers, or nothing where it met a limit or a fault of the
// model: a widened zone, or an exact one the exact search never stores, may
// meet one that the exact search does not, and the exact search answers
// then, meeting it or not in its own way.
template <class Attempt>
auto unlessTheExactSearchAnswers(Attempt attempt) -> std::optional<decltype(attempt())> {
    try {
        return attempt();
    } catch (const search::DeadlockTooLarge&) {
    } catch (const model::ClockBoundsTooLarge&) {
    } catch (const model::CannotEvaluateExpression&) {
    }
    return std::nullopt;
}

// How many times the states the round before visited a round visits before
// it stops at a find held back.
constexpr long kRoundGrowth = 2;

// How many states the first round visits past its first find held back.
constexpr long kFirstRoundMore = 64;

constexpr long kNever = SearchSlice::kNever;

const ExactTurns& exactTurns() { return exactTurnsForTests != nullptr ? *exactTurnsForTests : kExactTurns; }

// `visits` times `times`, or kNever past the range.
long timesOrNever(long visits, long times) { return visits > kNever / times ? kNever : visits * times; }

}  // namespace

bool ModelChecker::decidesOnPlainZones() const {
    if (options_.representation != 0 && options_.representation != kCompactRepresentation) return false;
    return options_.normalisationMode == 0 && !hasDifferenceConstraints_;
}

// The search over exact zones beside the rounds. It is the checker's search
// only during its turns (swapSearch), and put aside in `parts_` between
// them; it becomes the checker's for good where it answers.
class ModelChecker::ExactWay : public Turns {
public:
    ExactWay(ModelChecker& checker, const model::TCTLExpressionHandle& formula, model::HeldState start,
             const search::NormalisationInfo& bounds)
        : checker_(checker), formula_(formula), start_(std::move(start)), bounds_(bounds) {
        parts_.lateStates = checker.lateStates_;
        parts_.lateStates.clear();
    }
    ~ExactWay() { dropSearch(parts_); }
    ExactWay(const ExactWay&) = delete;
    ExactWay& operator=(const ExactWay&) = delete;

    // The rounds have visited `roundsVisited` states and want another
    // round: from here on it takes turns beside them (exactTurns()), the
    // first at once, but where the checker's list cannot go on after a
    // stop (a sweep-line list), or one way alone is asked for.
    void race(long roundsVisited, AskingWithinInvariants& asking) {
        if (racing() || deadlockWaysForMeasurements != DeadlockWays::kBoth) return;
        if (!keepsPassedStates(checker_.pipeline_->passedWaitingList())) return;
        asking_ = &asking;
        nextTurn_ = std::max(1L, roundsVisited);
    }
    // Whether it takes turns.
    bool racing() const { return asking_ != nullptr && !fault_; }

    // The rounds' visited states at which it takes its next turn; kNever
    // for none.
    long next() const override { return nextTurn_; }

    // Its turn, the rounds having visited next() states: it searches on
    // until it has visited its share of them, and the next turn comes once
    // the rounds have visited `growth` times as many. True where it
    // answered, and the rounds are to stop.
    bool take() override {
        const long share = std::max(1L, nextTurn_ / exactTurns().shareDivisor);
        nextTurn_ = timesOrNever(nextTurn_, exactTurns().growth);
        searchTo(share);
        if (fault_) nextTurn_ = kNever;
        return outcome_.has_value();
    }

    bool answered() const { return outcome_.has_value(); }
    // The states it visited.
    long visited() const { return visited_; }

    // Its outcome: where it answered, that; otherwise (the rounds decided
    // nothing) it searches on alone to its end, or passes on the fault it
    // met in an earlier turn. Its search becomes the checker's for good,
    // and the rounds' goes first.
    SearchOutcome answer() {
        // The rounds are over, and with them their asking within the
        // invariants.
        asking_ = nullptr;
        if (fault_) std::rethrow_exception(fault_);
        checker_.swapSearch(parts_);
        dropSearch(parts_);
        adopted_ = true;
        searchTo(kNever);
        if (fault_) std::rethrow_exception(fault_);
        return *outcome_;
    }

private:
    // Searches on until it has visited `visits` states or ends; a fault it
    // meets is kept for answer(), and its search goes at once (or, once it
    // is the checker's, with the checker's).
    void searchTo(long visits) {
        if (outcome_ || fault_ || visited_ >= visits) return;
        if (!adopted_) checker_.swapSearch(parts_);
        try {
            std::optional<AskingWithinInvariants::Everywhere> everywhere;
            if (asking_ != nullptr) everywhere.emplace(*asking_);
            if (!run_) {
                checker_.prepare(std::move(start_), bounds_, false, true);
                checker_.makeCollection(true);
                run_ = std::make_unique<SlicedSearch>(*checker_.pipeline_, nullptr, checker_.options_.verbose != 0);
            }
            outcome_ = checker_.searchSlice(formula_, *run_, visits);
        } catch (const search::DeadlockTooLarge&) {
            fault_ = std::current_exception();
        } catch (const model::ClockBoundsTooLarge&) {
            fault_ = std::current_exception();
        } catch (const model::CannotEvaluateExpression&) {
            fault_ = std::current_exception();
        } catch (const zones::BoundOverflow&) {
            fault_ = std::current_exception();
        } catch (...) {
            if (!adopted_) checker_.swapSearch(parts_);
            throw;
        }
        if (checker_.pipeline_) visited_ = checker_.pipeline_->passedWaitingList()->visitedCount();
        if (fault_) run_.reset();
        if (adopted_) return;
        checker_.swapSearch(parts_);
        if (fault_) dropSearch(parts_);
    }

    ModelChecker& checker_;
    model::TCTLExpressionHandle formula_;
    model::HeldState start_;
    const search::NormalisationInfo& bounds_;
    SearchParts parts_;
    std::unique_ptr<SlicedSearch> run_;
    std::optional<SearchOutcome> outcome_;
    std::exception_ptr fault_;
    AskingWithinInvariants* asking_ = nullptr;
    long nextTurn_ = kNever;
    long visited_ = 0;
    // Whether its search is the checker's for good.
    bool adopted_ = false;
};

SearchOutcome ModelChecker::checkDeadlockOnPlainZonesFirst(const model::TCTLExpressionHandle& formula,
                                                           model::HeldState exactStart,
                                                           const search::NormalisationInfo& bounds) {
    ExactWay exact(*this, formula, std::move(exactStart), bounds);
    if (deadlockWaysForMeasurements != DeadlockWays::kExactAlone) {
        std::optional<SearchOutcome> outcome = searchPlainZones(formula, exact);
        plainZoneRounds_.exactVisited = exact.visited();
        if (outcome) return *outcome;
    }
    plainZoneRounds_.exactSearch = true;
    const SearchOutcome outcome = exact.answer();
    plainZoneRounds_.exactVisited = exact.visited();
    return outcome;
}

std::optional<SearchOutcome> ModelChecker::searchPlainZones(const model::TCTLExpressionHandle& formula,
                                                            ExactWay& exact) {
    // A search continued from an earlier check may keep no steps: only
    // nothing found decides there.
    if (!traceStore_ || initialState_ == nullptr) {
        plainZoneRounds_.rounds = 1;
        std::optional<SearchOutcome> outcome = unlessTheExactSearchAnswers([&] {
            AskingWithinInvariants reachedOnly(*formula);
            return checkReachability(formula);
        });
        if (!outcome || outcome->found || outcome->leftOutLateStates) return std::nullopt;
        return outcome;
    }
    const bool cheapest = options_.trace == kShortestTrace || options_.trace == kFastestTrace;
    // The replays and the choice of crossings judge widened zones too.
    AskingWithinInvariants reachedOnly(*formula);
    // The states the last round visited; none before the first.
    long visited = 0;
    // The states the first round visited, and all the rounds together.
    long firstRound = 0;
    long work = 0;
    // The states the rounds may visit together before they give the check
    // up to the exact search: for tests only (see RoundBound.h).
    const auto budget = [&] {
        const RoundBound* bound = roundBoundForTests;
        return bound == nullptr ? kNever : std::max(bound->timesFirstRound * firstRound, bound->least);
    };
    for (;;) {
        FindReplay replay({registry_.get(), initialState_, traceStore_.get(), formula.get(), options_.trace,
                           costFunction_, costedParts(formula), hiddenClockKept_ ? &lateStates_ : nullptr});
        ExactFinds finds(replay);
        ++plainZoneRounds_.rounds;
        // A round stops at a find held back past twice the states of the
        // one before, or sooner where the rounds would pass their budget
        // there: it then hands over without searching further.
        const long stopPast =
            visited == 0 ? 0 : std::max(1L, std::min(kRoundGrowth * visited, budget() - work));
        const std::optional<std::optional<SearchOutcome>> ended =
            unlessTheExactSearchAnswers([&] { return searchHoldingBack(formula, finds, stopPast, exact, work); });
        if (!ended || !*ended) return std::nullopt;
        const SearchOutcome& outcome = **ended;
        // A round that left whole states out and found nothing decides
        // nothing: the exact search may find what they lead to.
        if (leavesOutWholeStates_ && outcome.leftOutLateStates && !outcome.found) return std::nullopt;
        // The first round's states past its first find held back are few
        // and do not count: they would only put off the next round's stop.
        const long visitedNow = pipeline_->passedWaitingList()->visitedCount();
        visited = visited == 0 ? std::max(1L, finds.visitedAtFirst()) : visitedNow;
        if (firstRound == 0) firstRound = std::max(1L, visitedNow);
        work += visitedNow;
        plainZoneRounds_.roundsVisited = work;
        plainZoneRounds_.heldBack = plainZoneRounds_.heldBack || finds.heldBack();
        // A find passed on is a run's; held back, one may have hidden a
        // cheaper run, or the round stopped before the cheapest.
        if (!finds.heldBack() ||
            (outcome.found && (!cheapest || (!finds.stoppedSearch() && finds.cheapestHeldBack() >= outcome.cost))))
            return outcome;
        // Another round is wanted: past the bound, the exact search.
        if (work >= budget()) return std::nullopt;
        // A later round that did not pass the states it was to pass before
        // stopping (it ran out of states, or held back finds in enough
        // locations first) has not doubled: the rounds no longer grow
        // geometrically, and the exact search takes turns from here on.
        if (stopPast > 0 ? visitedNow < stopPast : exactTurns().fromTheSecondRound) exact.race(work, reachedOnly);
        ConstantCrossings crossings(replay, *system_, bounds_, crossedConstants_);
        if (!unlessTheExactSearchAnswers([&] {
                crossings.cover(finds.kept());
                return true;
            }) ||
            !crossings.crossedMore())
            return std::nullopt;
        refineTo(crossings.flags());
    }
}

std::optional<SearchOutcome> ModelChecker::searchHoldingBack(const model::TCTLExpressionHandle& formula,
                                                             ExactFinds& finds, long stopPast, ExactWay& exact,
                                                             long visitedBefore) {
    const bool sliced = exact.racing();
    makeCollection(sliced);
    std::optional<SlicedSearch> run;
    if (sliced) run.emplace(*pipeline_, &finds, options_.verbose != 0);
    SearchSlice* slice = sliced ? run->slice.get() : nullptr;
    if (stopPast == 0)
        finds.stopPastFirst(*pipeline_, kFirstRoundMore, slice);
    else
        finds.stopPast(*pipeline_, stopPast, slice);
    if (!sliced) return checkReachability(formula, &finds);
    // The exact search takes its turns in the middle of the round, which
    // thus never stops for it.
    slice->letTurns(&exact, visitedBefore);
    std::optional<SearchOutcome> outcome = searchSlice(formula, *run, kNever);
    // The round stopped where the exact search answered.
    if (exact.answered()) return std::nullopt;
    return outcome;
}

void ModelChecker::refineTo(std::vector<uint8_t> crossed) {
    crossedConstants_ = std::move(crossed);
    // A fresh search, with a store of its own for its steps.
    pipeline_.reset();
    continueSearch_ = false;
    traceStore_ = new search::MemoryTraceStore();
    initialState_->setTraceIndex(traceStore_->push(model::ConstEdgeArray(), -1));
}

void ModelChecker::swapSearch(SearchParts& other) {
    std::swap(pipeline_, other.pipeline);
    std::swap(traceStore_, other.traceStore);
    std::swap(initialState_, other.initialState);
    std::swap(bounds_, other.bounds);
    std::swap(crossedConstants_, other.crossedConstants);
    std::swap(lateStates_, other.lateStates);
    std::swap(extrapolateLU_, other.extrapolateLU);
    std::swap(continueSearch_, other.continueSearch);
    std::swap(keptSearchLeftStatesOut_, other.keptSearchLeftStatesOut);
    chooseNormalisation(extrapolateLU_);
}

void ModelChecker::dropSearch(SearchParts& parts) noexcept {
    parts.pipeline.reset();
    parts.traceStore.reset();
    if (parts.initialState != nullptr) parts.initialState->release();
    parts.initialState = nullptr;
}

}  // namespace verifier
