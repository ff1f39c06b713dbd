#pragma once

// The sinks at the end of a search: they take what the search found, keep
// it for the model checker to read, and tell the search (their owner) when
// to stop. A sink lives for one search.
//
// The states a sink is given are the search's (the query filter passes one
// state once per satisfied clause of the property, and keeps it): a sink
// that keeps a state keeps a copy from the state's pool, gives it back when
// it keeps another and when it is destroyed, and so holds at most one.

#include <cstdint>
#include <memory>
#include <utility>

#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/TCTLExpression.h"
#include "pipeline/Connectable.h"
#include "search/QueryFilter.h"

namespace verifier {

// Ends a search at its first find: keeps a copy of the first state it is
// given, with its cost when there is a cost function, and tells the owner
// keys::STOP. A later state (another part of the same state, or one the
// search reached before it saw the stop) is accepted and not kept.
class StopSink : public pipeline::Sink<model::GlobalState> {
public:
    // `owner` is told to stop; `cost` may be null.
    StopSink(pipeline::Connectable& owner, model::CostFunction cost);
    ~StopSink() override;
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;

    // Always true.
    bool put(model::GlobalState* state) override;

    // The kept state, null while nothing was found; the sink keeps it.
    const model::GlobalState* kept() const { return kept_; }
    // The kept state's cost (0 without a cost function or a kept state).
    int32_t cost() const { return cost_; }
    // Whether the kept state has a valuation at a time no later than `time`
    // (0..1073741822), as its cost function measures time: a cost below
    // it, or equal to it with a bound that is not strict. False while
    // nothing is kept. Only the fastest trace's cost measures time.
    virtual bool keptNoLaterThan(int32_t time);
    // Whether it was given a state that satisfies the formula only at times
    // past the clock range, and so did not keep it (a fastest trace's sink,
    // see MinCostSink).
    virtual bool foundPastTheRange() const { return false; }

protected:
    // Gives the kept state back to its pool and keeps a copy of `state`.
    void keep(model::GlobalState* state);
    // Whether some valuation of `state` has the least time its fastest cost
    // reads: the hidden clock's lower bound is not strict.
    static bool leastTimeHeld(const model::GlobalState& state);

    pipeline::Connectable& owner_;
    model::CostFunction costFunction_;
    model::GlobalState* kept_ = nullptr;
    int32_t cost_ = 0;
};

// Keeps the cheapest state the search finds, the first of equal costs, and
// never stops the search: it runs on to find cheaper states. It tells the
// owner keys::MINCOST, with a pointer to the least cost, when it is built
// and whenever that cost falls, so that the search prunes what cannot be
// cheaper.
//
// With `parts`, the formula searched for (the fastest trace only: `cost` is
// fastestCost), a state costs the least time of its valuations that satisfy
// the formula (earliestSatisfyingTime): a state the search passes on is cut
// by the formula's clock constraints only, not to its valuations that are
// deadlocked, and those may be reached later than the rest.
//
// A fastest trace's sink keeps no state whose time lies past the clock range
// (every valuation later than 1073741822; one of exactly that time lies
// within it): no trace the server can report ends there, and such a state
// would cost as much as one at the top, which then could not replace it. It
// notes that it was given one (foundPastTheRange): what the search found
// decides only where it lies within the range.
class MinCostSink : public StopSink {
public:
    // The least cost before anything was found.
    static constexpr int32_t kNoCost = 1073741823;

    // Throws Bug "MinCostSink needs a cost function" when `cost` is null,
    // and Bug "MinCostSink costs parts by their time only" when `parts` comes
    // with another cost than fastestCost.
    MinCostSink(pipeline::Connectable& owner, model::CostFunction cost, model::TCTLExpression* parts = nullptr);

    // Always true. Passes on what the formula's atoms throw (DeadlockTooLarge
    // past the limits of a deadlocked part).
    bool put(model::GlobalState* state) override;
    // With `parts`, asks the valuations of the kept state that satisfy them.
    bool keptNoLaterThan(int32_t time) override;
    bool foundPastTheRange() const override { return foundPastTheRange_; }

private:
    // The state's cost; kNoCost for a fastest trace's state past the range.
    int32_t costOf(model::GlobalState* state);

    bool foundPastTheRange_ = false;

    // Judges the satisfying valuations of a state for `parts`; null without.
    std::unique_ptr<search::QueryFilter> satisfaction_;
};

// The sink of the liveness and leads-to searches, which report a witness or
// counterexample as the pair of trace-store indices where it starts and
// ends: the first pair makes it found, and it tells the owner keys::STOP.
class TraceStopSink : public pipeline::Sink<std::pair<int, int>> {
public:
    explicit TraceStopSink(pipeline::Connectable& owner) : owner_(owner) {}

    // Keeps both indices; always true.
    bool put(std::pair<int, int>* indices) override;

    bool found() const { return found_; }
    int firstIndex() const { return first_; }
    int secondIndex() const { return second_; }

private:
    pipeline::Connectable& owner_;
    int first_ = -1;
    int second_ = -1;
    bool found_ = false;
};

// The end sink of a reachability search for the trace option: 0 (none) and
// 1 (some) a StopSink, 2 (shortest) and 3 (fastest) a MinCostSink, costing
// states by their `parts` when given; the caller owns it. Throws Bug "Cannot
// handle the requested trace type." for any other option.
std::unique_ptr<StopSink> makeEndSink(int traceOption, pipeline::Connectable& owner, model::CostFunction cost,
                                      model::TCTLExpression* parts = nullptr);

}  // namespace verifier
