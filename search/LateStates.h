#pragma once

// The states a fastest-trace search leaves out because every valuation of
// theirs comes later than the clock range reaches.
//
// That search carries the hidden clock (model::ClockInfo::hiddenClock), the
// time since the start, with its lower bounds and without upper ones, and
// costs a trace by it. A step that takes a state's least time past the top
// of the range gives a zone the zone library cannot hold: the step throws
// ClockBoundsTooLarge, though nothing else of the state need leave the
// range. No run through such a state reaches anything within the range, so
// an answer whose time lies within it is as cheap as any run through the
// states left out, and the search need not search them: it drops them as it
// drops a step whose zone is empty, and remembers that it did. Nothing found
// then decides nothing, since a run past the range may reach what was
// searched for.
//
// What takes a state past the range is a bound the cut of a step derives:
// the clock guards of a step (SuccessorFilter) and the clock atoms of the
// formula (QueryFilter) raise a lower bound, and those states are left out
// whole where every valuation is late. The invariants of the locations cut
// a delayed state from above, and through the bounds between clocks they
// can bound a clock that no constant reads past the range (P waits in a
// location with x <= 536870911 while Q resets x late: y <= 1073741825) where
// the state also holds valuations within it: its valuations whose time lies
// past the range are left out (DelayFilter, and SuccessorFilter for a guard
// cut that bounds a clock so, or that no loosening brings within the
// range), and every bound of what is left lies within the range, every
// clock of a run from the start being at most its time. A replay of the search's steps (the finds of a deadlock
// check, the trace reported) cuts its states the same way, so that a trace
// whose time lies within the range is given within it.
//
// A search that measures no time (no hidden clock, LateStates(-1)) cannot
// tell a late state from one whose clocks merely run apart past the range:
// it leaves out whole every successor whose cut meets the limit, and
// remembers that it did; LateStates(0) leaves out nothing. A search that
// abstracts its zones above the largest constant (see setCeiling) goes on
// through a state its invariants or guards take past the range loosened
// above that constant instead (loosenedAtTheCeiling), as its normalisation
// abstracts the state at least that far: its clocks past the constant run
// apart past the range only in the abstraction, as a clock's upper bound
// dropped there and a wait under an invariant add up. A find is a run whose
// every state lies within the range, so it still answers; nothing found
// then decides nothing, as above.
// Its start is never left out (the caller passes the exception on), nor is
// a formula's question of a state (see measuresTime): the check then
// answers as for any state it cannot hold.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/GlobalState.h"
#include "zones/WideZone.h"

namespace search {

class LateStates {
public:
    // For the hidden clock `clock`. With `whole`, a search that measures
    // time still leaves out whole every state whose cut meets the limit,
    // late or not, as one that measures none does: for a search that wants
    // only runs whose every state lies within the range (its caller judges
    // what the states left out may hide).
    explicit LateStates(int clock, bool whole = false) : clock_(clock), whole_(whole) {}

    // Whether a state whose cut by the model's constraints or the formula's
    // just threw ClockBoundsTooLarge is to be dropped: where its zone, as
    // the cut left it (its input and the constraints, not closed, see
    // zones::BoundOverflow), holds no valuation, or where every valuation it
    // holds has the hidden clock past the range, which is remembered. False
    // otherwise: the caller passes the exception on. Only in that case does
    // it cost anything, a closure in 64 bits.
    bool leaveOut(const model::GlobalState& cut);
    // The same for a state whose zone is `exact`, a cut in 64 bits that
    // left the word, closed or not.
    bool leaveOut(zones::WideZone exact);

    // What became of a state whose cut by the invariants of its locations
    // just threw ClockBoundsTooLarge (its zone as the cut left it, see
    // leaveOut), cut to the valuations whose hidden clock lies within the
    // range: kDropped where none is left, kCut where the zone became the
    // rest, a closed zone the word holds (both remembered where valuations
    // were left out), and kPassOn where the rest does not fit the word
    // either (a client's start state whose clocks run ahead of the time):
    // the caller passes the exception on. Costs a closure in 64 bits.
    enum class InvariantCut { kDropped, kCut, kPassOn };
    InvariantCut cutToTheRange(model::GlobalState& cut);
    // Whether a state that a cut answered goes on: false where it was
    // dropped, true where it was cut, none where the caller passes the
    // exception on.
    static std::optional<bool> goesOn(InvariantCut cut) {
        if (cut == InvariantCut::kPassOn) return std::nullopt;
        return cut == InvariantCut::kCut;
    }
    // The same for a successor made in 64 bits whose wait leaves the word
    // (`exact`, closed or not; see GlobalState::madeFromTheCut): kCut with
    // `zone` the rest where it fits; `zone` is lost where the answer is
    // kPassOn.
    InvariantCut cutToTheRange(zones::WideZone exact, zones::region& zone);

    // The largest constant of the model and the formula of a search that
    // abstracts its zones above it, none where either compares two clocks
    // (none until set).
    void setCeiling(std::optional<int32_t> ceiling) { ceiling_ = ceiling; }
    // For a state that cutToTheRange answered kPassOn, in a search that
    // loosens (see loosens): makes its zone that of its valuations, where
    // the search measures time those whose time lies within the range,
    // loosened above the ceiling, the time kept (loosenKeepingTheTime), and
    // answers true; the state answers every guard, invariant and formula as
    // those valuations do, at the same least times, so that the search goes
    // on through it, though no trace can show it (the search's own
    // normalisation abstracts its zones at least that far). False where no
    // valuation is left (the state is to be dropped, as remembered where
    // valuations were left out). Throws ClockBoundsTooLarge, the state as it
    // was, where the search does not loosen.
    bool loosenedAtTheCeiling(model::GlobalState& cut);
    // Whether a state past the range goes on loosened at the ceiling: the
    // search abstracts its zones (a ceiling is set) and does not leave out
    // whole every state past the range.
    bool loosens() const { return ceiling_.has_value() && !whole_; }

    // Whether the search measures the time since the start; without it, a
    // state is left out whole (leaveOut and cutToTheRange drop it).
    bool measuresTime() const { return clock_ > 0; }

    // Whether a state was left out since construction or clear.
    bool any() const { return any_; }
    // The least time of the states left out whole with valuations within
    // the range (a search that measures time, with `whole`) since
    // construction or clear, none where there were none: no run through
    // them reaches anything sooner.
    std::optional<int64_t> earliestLeftOutWithinTheRange() const { return earliestWithin_; }
    void clear() {
        any_ = false;
        earliestWithin_.reset();
    }

private:
    // Remembers that `exact` (closed, not empty) is left out whole although
    // some of its valuations may lie within the range.
    void leftOutWhole(const zones::WideZone& exact);

    int clock_;
    bool whole_;
    std::optional<int32_t> ceiling_;
    bool any_ = false;
    std::optional<int64_t> earliestWithin_;
};

}  // namespace search
