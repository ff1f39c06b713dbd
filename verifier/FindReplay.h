#pragma once

// Following the recorded steps of a search's find again from its start:
// over exact zones, to tell whether a run reaches what the search found, or
// through a normalisation of its own, to tell what a search with it would
// find there.

#include <cstdint>

#include "model/GlobalState.h"
#include "model/TCTLExpression.h"
#include "search/FilterConfiguration.h"
#include "search/LateStates.h"
#include "search/TransitionItem.h"
#include "search/trace/TraceStore.h"

namespace verifier {

// What a replay needs of the search: its registry (for its successor and
// delay filters), the state it started from and the store of its steps, the
// formula it looks for, and how its end sink costs a find (trace option,
// cost function, costed parts: see makeEndSink), and the fastest trace's
// late states (null for none: see replayTrace).
struct ReplaySetting {
    const search::FilterConfiguration* registry = nullptr;
    const model::GlobalState* start = nullptr;
    search::TraceStore* steps = nullptr;
    model::TCTLExpression* formula = nullptr;
    int traceOption = 0;
    model::CostFunction cost = nullptr;
    model::TCTLExpression* costedParts = nullptr;
    search::LateStates* lateStates = nullptr;
};

// Whether a run ends in a state with a part that satisfies the formula, and
// the least cost the end sink gives such a part.
struct Reach {
    bool reached = false;
    int32_t cost = 0;
};

// What a replay through a normalisation of its own answers, replaced: given
// what the replay reached, answers what to report instead, or throws what
// such a replay may throw. For tests only: it reaches the checker's ways
// out of the choice of crossings (a choice that crosses nothing, a limit
// met while choosing) that no small model reaches for certain. Null
// everywhere else.
using WidenedReachForTests = Reach (*)(const Reach& reached);
inline WidenedReachForTests widenedReachForTests = nullptr;

// Replays the steps of finds (replayTrace). Every function passes on what
// the filters and the formula throw (a fault of the model, a zone beyond the
// zone library's range, a deadlocked part past its limits), with every state
// made back in its pool.
class FindReplay {
public:
    explicit FindReplay(const ReplaySetting& setting) : setting_(setting) {}

    // The cost at which the end sink keeps the find (0 without a cost
    // function).
    int32_t costOf(model::GlobalState* find) const;
    // What the runs of the steps recorded up to trace-store index `index`
    // reach: over exact zones, or with `normalisation` (initialised; the
    // replay connects it) as a search that normalises with it.
    Reach reach(int index, search::TransitionToTransitionFilter* normalisation = nullptr) const;

private:
    ReplaySetting setting_;
};

}  // namespace verifier
