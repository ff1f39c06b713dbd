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
// Where no crossing carries from one process to another (processes of
// different shapes), every round still brings out the next process's
// invented deadlock, and rounds that each search about the whole network
// cost several exact searches. So the rounds have a budget (RoundBound):
// twice the states the first round visited, or 32768 where that is less.
// A round that would pass it stops at its first find held back there, and
// once the rounds together have visited the budget and another round is
// wanted, the exact search takes the check over. Rounds that stay small
// together, such as a ring's whose first finds come at once or a random
// network's that takes five rounds of a few thousand states, go on as
// before: the exact search may cost many times their last round.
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
// exact search, which meets it or not in its own way.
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

}  // namespace

bool ModelChecker::decidesOnPlainZones() const {
    if (options_.representation != 0 && options_.representation != kCompactRepresentation) return false;
    return options_.normalisationMode == 0 && !hasDifferenceConstraints_;
}

SearchOutcome ModelChecker::checkDeadlockOnPlainZonesFirst(const model::TCTLExpressionHandle& formula,
                                                           model::HeldState exactStart,
                                                           const search::NormalisationInfo& bounds) {
    if (std::optional<SearchOutcome> outcome = searchPlainZones(formula)) return *outcome;
    plainZoneRounds_.exactSearch = true;
    prepare(std::move(exactStart), bounds, false, true);
    return checkReachability(formula);
}

std::optional<SearchOutcome> ModelChecker::searchPlainZones(const model::TCTLExpressionHandle& formula) {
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
    const RoundBound& bound = roundBoundForTests != nullptr ? *roundBoundForTests : kRoundBound;
    // The states the rounds may visit together before the exact search
    // takes over, known once the first round has searched.
    const auto budget = [&] { return std::max(bound.timesFirstRound * firstRound, bound.least); };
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
        const std::optional<SearchOutcome> outcome =
            unlessTheExactSearchAnswers([&] { return searchHoldingBack(formula, finds, stopPast); });
        if (!outcome) return std::nullopt;
        // A round that left whole states out and found nothing decides
        // nothing: the exact search may find what they lead to.
        if (leavesOutWholeStates_ && outcome->leftOutLateStates && !outcome->found) return std::nullopt;
        // The first round's states past its first find held back are few
        // and do not count: they would only put off the next round's stop.
        const long visitedNow = pipeline_->passedWaitingList()->visitedCount();
        visited = visited == 0 ? std::max(1L, finds.visitedAtFirst()) : visitedNow;
        if (firstRound == 0) firstRound = std::max(1L, visitedNow);
        work += visitedNow;
        plainZoneRounds_.heldBack = plainZoneRounds_.heldBack || finds.heldBack();
        // A find passed on is a run's; held back, one may have hidden a
        // cheaper run, or the round stopped before the cheapest.
        if (!finds.heldBack() ||
            (outcome->found && (!cheapest || (!finds.stoppedSearch() && finds.cheapestHeldBack() >= outcome->cost))))
            return outcome;
        // Another round is wanted: past the bound, the exact search.
        if (work >= budget()) return std::nullopt;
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

SearchOutcome ModelChecker::searchHoldingBack(const model::TCTLExpressionHandle& formula, ExactFinds& finds,
                                              long stopPast) {
    makeCollection();
    if (stopPast == 0)
        finds.stopPastFirst(*pipeline_, kFirstRoundMore);
    else
        finds.stopPast(*pipeline_, stopPast);
    return checkReachability(formula, &finds);
}

void ModelChecker::refineTo(std::vector<uint8_t> crossed) {
    crossedConstants_ = std::move(crossed);
    // A fresh search, with a store of its own for its steps.
    pipeline_.reset();
    continueSearch_ = false;
    traceStore_ = new search::MemoryTraceStore();
    initialState_->setTraceIndex(traceStore_->push(model::ConstEdgeArray(), -1));
}

}  // namespace verifier
