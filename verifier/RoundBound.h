#pragma once

// How a deadlock check shares its work between its rounds over the plain
// zones and its search over exact zones (see DeadlockReachability).

namespace verifier {

// How the exact search takes its turns beside the rounds, counted in the
// states each visits, once the rounds no longer grow geometrically (or,
// with `fromTheSecondRound`, for tests, from the second round on whatever
// they do): its first turn at once, and each later one once the rounds
// have visited `growth` times the states they had at the turn before; at
// each it searches until it has visited a `shareDivisor`-th of the states
// the rounds have visited.
struct ExactTurns {
    bool fromTheSecondRound = false;
    long shareDivisor = 4;
    long growth = 2;
};

inline constexpr ExactTurns kExactTurns{};

// The turns in force in place of kExactTurns, for tests only; null
// everywhere else.
inline const ExactTurns* exactTurnsForTests = nullptr;

// For tests only (null everywhere else): a bound on the states the rounds
// visit together, past which they give the check up to the exact search,
// which goes on alone: `timesFirstRound` times those the first round
// visited, or `least` where that is more. A round that would pass it stops
// at its first find held back there. Small networks reach the exact search
// so, as none does for certain otherwise.
struct RoundBound {
    long timesFirstRound = 2;
    long least = 32768;
};

inline const RoundBound* roundBoundForTests = nullptr;

// Which ways a check with `deadlock` takes where the plain zones can decide
// it: both (the built-in), or one alone, for measuring each (bench/families
// --ways): the rounds with no bound, or the exact search at once.
enum class DeadlockWays { kBoth, kRoundsAlone, kExactAlone };
inline DeadlockWays deadlockWaysForMeasurements = DeadlockWays::kBoth;

}  // namespace verifier
