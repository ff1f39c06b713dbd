#pragma once

// A second opinion on checks at the top of the clock range, written from
// the meaning of runs and traces rather than from the server's zones: which
// goals a run reaches through states that all lie within the range, and
// the least time at which any run, or any run through such states, reaches
// them.
//
// It searches exact zones in 64-bit arithmetic (no bound of this search can
// leave a word) over every clock of the network (x, y, z and the further
// ones) and a clock t that the model never reads or resets: the time since
// the start. Nothing is abstracted. A
// state is what a trace shows: the zone a step makes, cut by the
// invariants, after the wait they allow (the start too); it lies within
// the range where every finite bound on the clocks and their differences does
// (at most kTop either way). Three searches:
// - through states within the range, t left free: some trace within the
//   range reaches the goal;
// - through every state, its valuations cut at t <= kTop: the least time
//   at which any run reaches the goal, where it is at most the top;
// - through states within the range that some valuation enters by the
//   top, t kept: the least time of the runs such a trace shows;
// and where the first found the goal, one through every state, t left
// free, up to the steps of its trace, for a shorter trace that passes the
// top.
// The first and last keep every state they meet once (a zone holding
// another may pass the top where the smaller does not, or the other way
// round); the second leaves out a zone that a stored one of the same
// locations and n holds, as every run from it is one from that zone. The
// networks' constants are at least 2^27 apart from 0, so that each round of
// a loop that changes a zone moves one of its bounds by that much, and a
// search ends after a few rounds; a budget of states stops it otherwise
// (the facts are then incomplete).
//
// A goal is a state formula (with `deadlock` at most once): a valuation
// satisfies `deadlock` where no transition can be taken from it at once
// nor after any delay the invariants of the model allow.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TopOfRangeNetworks.h"

namespace toprange {

struct GoalFacts {
    // Some run through states within the range reaches a valuation of the
    // goal.
    bool reachedWithinRange = false;
    // The least time at which any run reaches the goal, where it is at
    // most kTop (a least time beyond is none).
    std::optional<int64_t> leastTime;
    // The same over the runs through states within the range.
    std::optional<int64_t> leastTimeWithinRange;
    // The fewest steps of a trace within the range that reaches the goal.
    std::optional<int> fewestStepsWithinRange;
    // Where every trace within the range that reaches the goal has more
    // steps than one that passes the top: the fewest steps of each.
    std::optional<int> shortestSteps;
    std::optional<int> shortestStepsWithinRange;
    // Some run reaches the goal (known only where one was found).
    bool reached() const { return reachedWithinRange || leastTime.has_value(); }
};

struct Facts {
    // False where a search ran out of its budget: the facts then say less
    // than they should.
    bool complete = true;
    // Some run meets a state past the range, or goes on past the top in
    // time.
    bool runsPassTheTop = false;
    std::vector<GoalFacts> goals;
    size_t states = 0;
};

// The facts of each goal of the network from `start` (the initial state
// where none).
Facts explore(const Network& network, const std::optional<Start>& start, const std::vector<Formula>& goals);

// One step of a trace: its edges as (process, edge index from 0).
using Step = std::vector<std::pair<int, int>>;

struct Replay {
    // Every step could be taken from the state before it.
    bool taken = false;
    // Every state on the way, the start after its wait included, lies
    // within the range (as far as the steps could be taken).
    bool withinRange = false;
    // The least time of the last state's valuations that satisfy the goal,
    // or none where none does.
    std::optional<int64_t> leastTime;
};

// The exact states along the steps from `start` (the initial state where
// none), as a trace shows them.
Replay replay(const Network& network, const std::optional<Start>& start, const std::vector<Step>& steps,
              const Formula& goal);

}  // namespace toprange
