#pragma once

// Rebuilding the states of a diagnostic trace. The trace store keeps only the
// steps (edge arrays) of a run; the replay follows them from the state the
// search started from through the registry's successor and delay filters and
// collects every run that survives as a chain of Path nodes. Unless a
// normalisation is given, the states are the exact symbolic states.

#include <deque>

#include "model/GlobalState.h"
#include "model/TCTLExpression.h"
#include "search/FilterConfiguration.h"
#include "search/LateStates.h"
#include "search/TransitionItem.h"
#include "search/trace/Trace.h"
#include "verifier/Path.h"

namespace verifier {

// Candidates of a replay: last nodes of runs. A null handle separates the
// candidates of one step from those of the next.
using PathList = std::deque<PathHandle>;

// Appends to `candidates` the last node of every run that starts with `start`
// delayed and follows every step of `trace`, in the order the filters
// produced them (a filter that splits a state makes several runs; a step
// without successor ends its run). `start` is copied, not taken. Without a
// "delay-filter" in the registry the states go on undelayed. An exception of
// the filters (an expression that cannot be evaluated, a zone beyond the
// zone library's range) passes on; every state made so far is then held by
// `candidates` or back in its pool.
//
// With `normalisation` (initialised; the replay connects it) the runs are
// those of a search that normalises with it: the start is cut by its
// invariants and normalised before its first delay (StartNormalisation), and
// every state is normalised after its delay.
//
// With `lateStates` (a fastest trace's), a state that its invariants take
// past the zone library's range loses its valuations whose time lies past
// the range, as in the search (LateStates::cutToTheRange).
void replayTrace(const search::FilterConfiguration& registry, const model::GlobalState& start, search::Trace& trace,
                 PathList& candidates, search::TransitionToTransitionFilter* normalisation = nullptr,
                 search::LateStates* lateStates = nullptr);

// The run of `trace` from `start` chosen for printing: with no formula the
// first candidate of the replay, else the first whose last state has a
// valuation satisfying `formula`, judged as the search's query filter judges
// a state (so a deadlock atom is asked whether the state has a deadlocked
// valuation, never for its whole deadlocked part). Null when no run survives
// or none satisfies it. Where the formula's cut of a last state leaves the
// zone library's word, the state is asked loosened (LoosenedSatisfaction);
// passes on what the formula's atoms throw then.
// `lateStates` as for replayTrace.
PathHandle selectPath(const search::FilterConfiguration& registry, const model::GlobalState& start,
                      search::Trace& trace, model::TCTLExpression* formula, search::LateStates* lateStates = nullptr);

}  // namespace verifier
