#pragma once

// The fuzzing build's limit on the states one check explores. A fuzzer that
// writes a model with a large state space would otherwise spend its whole
// time budget in one search and report the input as a timeout, although
// nothing is wrong; the searches themselves are what the fuzzers test, not
// their length. Once a check has explored its share, the search ends as if
// its end sink had told it to stop: the verdict is then meaningless, which
// is fine where no one reads it.
//
// The normal build has none of this: the searches' loops test the cap only
// under ZELKOR_FUZZING, so it costs nothing there.

#ifdef ZELKOR_FUZZING

namespace search::fuzzing {

// Each new state is compared with the stored states of its locations and
// values one by one, so a search whose states all share them (a fastest-trace
// check of a loop, where the hidden clock grows without end) takes time
// that grows with the square of the cap: with 20,000 one such check took
// minutes under the sanitizers, with 5,000 twelve seconds, more than the
// fuzzers' 10 s for an input that may run several checks.
inline constexpr long kStateCap = 1000;

// The states explored since the current check started. One counter for every
// search a check runs (a leads-to check runs a liveness search per state of
// its reachability search), so that the check as a whole stays bounded.
inline long exploredStates = 0;

// Called when a check starts.
inline void startCheck() { exploredStates = 0; }

// Counts one state taken for exploration; true once the check is over its
// share, and the search is to stop.
inline bool stateCapReached() { return ++exploredStates > kStateCap; }

}  // namespace search::fuzzing

#endif
