// Reachability properties with `deadlock` (E<> and A[]), searched first over
// the zones the plain search keeps.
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
// Where a state does satisfy the formula, its steps are followed again from
// the start over exact zones: a run of the same steps that ends in a
// valuation satisfying the formula is the answer, with that run as its
// trace. Otherwise the widened zones held a valuation that no run reaches,
// and the exact search answers.
//
// A shortest or fastest trace stays so: every state of a run lies in a state
// of the plain search reached no later than it (no deeper, no later in
// time), so the cheapest state found there costs no more than the cheapest
// run, and a run confirmed at that cost is a cheapest one. One that costs
// more sends the search to the exact zones.
//
// The plain zones decide only where they are what the exact search would
// widen: zones, compact or not (bit-state hashing and convex hulls answer as
// they do), without clock differences (whose normalisation does not depend
// on the property). Every
// search cuts its start by the invariants before it asks anything of it, as
// it cuts every state after a delay, so a client's start state partly
// outside them is asked about within them alike.

#include <optional>

#include "base/OptionKey.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "verifier/EndSinks.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"
#include "search/deadlock/DeadlockTooLarge.h"
#include "verifier/DeadlockAtoms.h"
#include "verifier/ModelChecker.h"
#include "verifier/TraceReplay.h"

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

}  // namespace

bool ModelChecker::decidesOnPlainZones() const {
    if (options_.representation != 0 && options_.representation != kCompactRepresentation) return false;
    return options_.normalisationMode == 0 && !hasDifferenceConstraints_;
}

SearchOutcome ModelChecker::checkDeadlockOnPlainZonesFirst(const model::TCTLExpressionHandle& formula,
                                                           model::HeldState exactStart,
                                                           const search::NormalisationInfo& bounds) {
    if (std::optional<SearchOutcome> outcome = searchPlainZones(formula)) return *outcome;
    prepare(std::move(exactStart), bounds, false, true);
    return checkReachability(formula);
}

std::optional<SearchOutcome> ModelChecker::searchPlainZones(const model::TCTLExpressionHandle& formula) {
    std::optional<SearchOutcome> outcome = unlessTheExactSearchAnswers([&] {
        AskingWithinInvariants reachedOnly(*formula);
        return checkReachability(formula);
    });
    if (!outcome || !outcome->found) return outcome;
    // A search continued from an earlier check may keep no steps.
    if (!traceStore_ || initialState_ == nullptr) return std::nullopt;
    const std::optional<bool> reached = unlessTheExactSearchAnswers(
        [&] { return reachedOverExactZones(formula, outcome->firstIndex, outcome->cost); });
    if (!reached || !*reached) return std::nullopt;
    return outcome;
}

bool ModelChecker::reachedOverExactZones(const model::TCTLExpressionHandle& formula, int index, int32_t cost) {
    search::TraceHandle steps = traceStore_->createTrace(index);
    PathList runs;
    replayTrace(*registry_, *initialState_, *steps, runs);
    // Judged as the search judges a state, which asks of a deadlock atom
    // only whether a valuation satisfies it, not for all of them, and costs
    // it as the search's sink does.
    std::unique_ptr<search::QueryFilter> query = search::makeQueryFilter();
    std::unique_ptr<StopSink> reached = makeEndSink(options_.trace, *query, costFunction_, costedParts(formula));
    query->connect(reached.get());
    base::setOption(*query, search::keys::EXPRESSION, formula.get());
    for (const PathHandle& run : runs)
        if (run) query->put(run->state()->copy());
    return reached->kept() != nullptr && reached->cost() <= cost;
}

}  // namespace verifier
