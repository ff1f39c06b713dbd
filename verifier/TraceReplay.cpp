#include "verifier/TraceReplay.h"

#include <memory>
#include <utility>

#include "base/Bug.h"
#include "model/HeldState.h"
#include "pipeline/Adapters.h"
#include "pipeline/ConnectableCollection.h"
#include "search/DelayFilter.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"
#include "search/StartNormalisation.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionItem.h"
#include "verifier/LoosenedSatisfaction.h"

using namespace model;

namespace verifier {

namespace {

// The end of the replay's chain: every state that arrives becomes a node
// whose predecessor is the candidate at the front of the list (the one whose
// step is being replayed, or the separator before the first state) and joins
// the back of the list.
struct Append {
    PathList* candidates;

    bool operator()(search::TransitionItem* item) const {
        HeldState state(item->first);
        PathHandle node(new Path(candidates->front(), item->second, state.get()));
        state.handOver();
        candidates->push_back(std::move(node));
        return true;
    }
};

}  // namespace

void replayTrace(const search::FilterConfiguration& registry, const GlobalState& start, search::Trace& trace,
                 PathList& candidates, search::TransitionToTransitionFilter* normalisation,
                 search::LateStates* lateStates) {
    pipeline::ConnectableCollection members;
    auto* successor = members.add(registry.create<search::TransitionToTransitionFilter>(search::names::SUCCESSOR));
    if (successor == nullptr) throw base::Bug("Trace replay without a successor filter");
    auto* delay = members.add(registry.create<search::TransitionToTransitionFilter>(search::names::DELAY));
    // The delay waits on every successor before the replay keeps it.
    if (auto* successorFilter = dynamic_cast<search::SuccessorFilter*>(successor))
        successorFilter->setWaitFollows(dynamic_cast<search::DelayFilter*>(delay) != nullptr);
    auto* sink = members.add(pipeline::makeSinkAdapter<search::TransitionItem>(Append{&candidates}));
    search::StartNormalisation* starter =
        normalisation != nullptr ? members.add(search::makeStartNormalisation()) : nullptr;
    base::setOption(members, search::keys::SYSTEM, start.system());
    if (lateStates != nullptr) base::setOption(members, search::keys::LATE_STATES, lateStates);
    members.init();
    search::TransitionSink* afterDelay = sink;
    if (normalisation != nullptr) {
        normalisation->connect(sink);
        afterDelay = normalisation;
    }
    search::TransitionSink* afterStep = afterDelay;
    if (delay != nullptr) {
        delay->connect(afterDelay);
        afterStep = delay;
    }
    successor->connect(afterStep);

    candidates.push_back(nullptr);
    search::TransitionItem first(start.copy(), search::emptyEdgeArray());
    if (starter != nullptr)
        starter->start(normalisation, *sink, first, *afterStep);
    else
        afterStep->put(&first);

    for (trace.reset(); !trace.atEnd(); trace.next()) {
        candidates.pop_front();
        candidates.push_back(nullptr);
        while (candidates.front()) {
            search::TransitionItem step(candidates.front()->state()->copy(), trace.current());
            successor->put(&step);
            candidates.pop_front();
        }
    }
    candidates.pop_front();
}

PathHandle selectPath(const search::FilterConfiguration& registry, const GlobalState& start, search::Trace& trace,
                      TCTLExpression* formula, search::LateStates* lateStates) {
    PathList candidates;
    replayTrace(registry, start, trace, candidates, nullptr, lateStates);
    if (candidates.empty() || formula == nullptr) return candidates.empty() ? PathHandle() : candidates.front();
    // Asked as the search asks it: whether one valuation satisfies the
    // formula, which a deadlock atom answers without its whole part.
    LoosenedSatisfaction satisfaction(*start.system(), formula);
    for (const PathHandle& candidate : candidates)
        if (satisfaction.satisfiedBySome(*candidate->state())) return candidate;
    return {};
}

}  // namespace verifier
