#pragma once

// Sinks that record what reaches the end of a hand-wired search chain, and
// small helpers to name edges and transitions in expectations.

#include <cstdint>
#include <string>
#include <vector>

#include "model/GlobalState.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "search/TransitionItem.h"

namespace searchtest {

// The edge `number` of process `process`.
const model::Edge* edgeOf(model::System& system, int process, int number);

// "p.n p.n ...": process index and edge number of each edge; "end" for the
// empty transition.
std::string describe(model::ConstEdgeArray edges);

// What a sink has been told about one item or state.
struct Seen {
    model::GlobalState* state;
    model::ConstEdgeArray edges;
    std::string transition;  // describe(edges); empty for a state sink
    std::vector<int> locations;
    std::vector<int32_t> integers;
    std::vector<int32_t> bounds;  // the zone, row by row
    int storeFlag;
    int traceIndex;
};

Seen see(model::GlobalState* state, model::ConstEdgeArray edges);

// Throws CannotEvaluateExpression("sink failed", 77) at the put numbered
// `throwAt` (from 1; 0 never).
struct SinkBehaviour {
    bool answer = true;
    int throwAt = 0;
};

// The end of a chain of transition items. Which states it owns depends on
// what is in front of it: behind the transition filter only the end marker's
// state, behind the copy filter every item's state. Owned states are
// released, also on an answer false or a throw.
class ItemRecorder : public search::TransitionSink {
public:
    enum class Owns { EndMarkerState, EveryState, Nothing };

    explicit ItemRecorder(Owns owns, SinkBehaviour behaviour = {}) : owns_(owns), behaviour_(behaviour) {}
    bool put(search::TransitionItem* item) override;

    std::vector<std::string> transitions() const;

    std::vector<Seen> seen;

private:
    Owns owns_;
    SinkBehaviour behaviour_;
};

// The end of a chain of states.
class StateRecorder : public search::StateSink {
public:
    explicit StateRecorder(bool ownsStates, SinkBehaviour behaviour = {})
        : ownsStates_(ownsStates), behaviour_(behaviour) {}
    bool put(model::GlobalState* state) override;

    std::vector<Seen> seen;

private:
    bool ownsStates_;
    SinkBehaviour behaviour_;
};

}  // namespace searchtest
