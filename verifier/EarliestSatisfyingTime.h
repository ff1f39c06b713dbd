#pragma once

// The fastest trace's cost of a state found for a formula that is no zone
// (one with `deadlock`, or a disjunction): the search passes the state on cut
// by the formula's clock constraints only, and its valuations that satisfy
// the whole formula may all be reached later than its earliest one.

#include <cstdint>
#include <optional>

#include "model/GlobalState.h"
#include "search/QueryFilter.h"

namespace verifier {

// The least time (the lower bound of the hidden clock, as fastestCost reads
// it) over the valuations of `state` that satisfy the formula of
// `satisfaction`, as its satisfiedBySome judges them; nothing where none
// does at a time within the clock range (at most 1073741822, a time of
// exactly that included): a state that satisfies it only later costs what
// no state within the range costs. Found by asking satisfiedBySome of
// copies of `state` cut in time, a number of times logarithmic in how much
// later than the state's earliest valuation the answer lies, so that a
// deadlock atom is never asked for its whole deadlocked part. Each copy is asked without the hidden clock and
// abstracted above the largest constant a model may have, which changes no
// answer: however late within the clock range the time asked about lies,
// the zones of a question keep to bounds of the size the constants give
// them, and the loosening itself needs no bound past the word where the
// state's own bounds fit in it. `state` is left as it is. Passes on what the questions throw
// (DeadlockTooLarge for one past the limits of a deadlocked part, each
// question being held to them on its own).
std::optional<int32_t> earliestSatisfyingTime(const model::GlobalState& state, search::QueryFilter& satisfaction);

// Whether a valuation of `state` whose time is at most `time` satisfies the
// formula of `satisfaction`, asked as earliestSatisfyingTime asks: the one
// question a least time cannot answer, since a least time drops whether its
// bound is strict (a time of (> t) and one of (>= t) both cost t). `time`
// must be in 0..1073741822. Throws as earliestSatisfyingTime.
bool satisfiedNoLaterThan(const model::GlobalState& state, search::QueryFilter& satisfaction, int32_t time);

}  // namespace verifier
