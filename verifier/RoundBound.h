#pragma once

// How much the rounds of a deadlock check over the plain zones may search
// before the exact search takes the check over (see DeadlockReachability).

namespace verifier {

// The rounds go on while the states they visited together stay within
// `timesFirstRound` times those the first round visited, or below `least`
// states (below that, rounds cost a fraction of a second, and the exact
// search may cost many times more). The first round stops a little past its first find held back,
// and every later one goes on to at least twice the states of the one
// before: past the bound, the rounds have already cost more than a few
// searches of what the first round reached, and each further one costs at
// least what they all did, where the exact search, whose zones the rounds
// refine towards, costs about one more search of the network.
struct RoundBound {
    long timesFirstRound = 2;
    long least = 32768;
};

inline constexpr RoundBound kRoundBound{};

// The bound in force in place of kRoundBound, for tests only (a small
// network's rounds stay below `least`); null everywhere else.
inline const RoundBound* roundBoundForTests = nullptr;

}  // namespace verifier
