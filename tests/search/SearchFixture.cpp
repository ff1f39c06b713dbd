/*
 * Recording sinks for filter tests, with helpers that name edges and turn a state into comparable
 * values. Both sinks take their snapshot first, then release the state if they own it, and last
 * throw or answer as their configured behaviour says.
 */
#include "SearchFixture.h"

#include "model/Process.h"
#include "model/RuntimeError.h"

using namespace model;

namespace searchtest {

const Edge* edgeOf(System& system, int process, int number) {
    return system.process(process).getEdges().at(static_cast<size_t>(number)).get();
}

// Walks the array up to its null terminator; edge 2 of process 0 with edge 0 of process 1 gives
// "0.2 1.0".
std::string describe(ConstEdgeArray edges) {
    if (edges.isEmpty()) return "end";
    std::string text;
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge) {
        if (!text.empty()) text += ' ';
        text += std::to_string((*edge)->process()->index()) + "." + std::to_string((*edge)->number());
    }
    return text;
}

// Locations, integers and zone bounds are copied out, so they stay readable after the sink
// releases the state.
Seen see(GlobalState* state, ConstEdgeArray edges) {
    Seen seen{state, edges, edges ? describe(edges) : "", {}, {}, {}, state->storeFlag(), state->traceIndex()};
    for (int process = 0; process < state->processCount(); ++process)
        seen.locations.push_back(state->location(process)->localIndex());
    seen.integers.assign(state->integers(), state->integers() + state->integerCount());
    int dim = state->zone().dimension();
    seen.bounds.assign(state->zone().bounds(), state->zone().bounds() + dim * dim);
    return seen;
}

bool ItemRecorder::put(search::TransitionItem* item) {
    seen.push_back(see(item->first, item->second));
    bool owned = owns_ == Owns::EveryState || (owns_ == Owns::EndMarkerState && item->second.isEmpty());
    if (owned) item->first->release();
    // The size already includes this item, so throwAt counts from 1 and 0 never throws.
    if (behaviour_.throwAt == static_cast<int>(seen.size()))
        throw CannotEvaluateExpression("sink failed", 77);
    return behaviour_.answer;
}

std::vector<std::string> ItemRecorder::transitions() const {
    std::vector<std::string> all;
    for (const Seen& item : seen) all.push_back(item.transition);
    return all;
}

bool StateRecorder::put(GlobalState* state) {
    seen.push_back(see(state, ConstEdgeArray()));
    if (ownsStates_) state->release();
    if (behaviour_.throwAt == static_cast<int>(seen.size()))
        throw CannotEvaluateExpression("sink failed", 77);
    return behaviour_.answer;
}

}  // namespace searchtest
