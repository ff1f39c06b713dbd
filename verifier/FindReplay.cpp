#include "verifier/FindReplay.h"

#include <memory>

#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"
#include "verifier/EndSinks.h"
#include "verifier/TraceReplay.h"

namespace verifier {

int32_t FindReplay::costOf(model::GlobalState* find) const {
    // The end sink's own costing, by a sink of the same kind that tells
    // nobody what it keeps.
    pipeline::Connectable nobody;
    std::unique_ptr<StopSink> probe = makeEndSink(setting_.traceOption, nobody, setting_.cost, setting_.costedParts);
    probe->put(find);
    return probe->cost();
}

Reach FindReplay::reach(int index, search::TransitionToTransitionFilter* normalisation) const {
    search::TraceHandle steps = setting_.steps->createTrace(index);
    PathList runs;
    replayTrace(*setting_.registry, *setting_.start, *steps, runs, normalisation, setting_.lateStates);
    // Judged as the search judges a state, which asks of a deadlock atom
    // only whether a valuation satisfies it, not for all of them, and costed
    // as the search's sink costs it: the cheapest run that reaches it.
    std::unique_ptr<search::QueryFilter> query = search::makeQueryFilter();
    std::unique_ptr<StopSink> reached = makeEndSink(setting_.traceOption, *query, setting_.cost, setting_.costedParts);
    query->connect(reached.get());
    base::setOption(*query, search::keys::EXPRESSION, setting_.formula);
    for (const PathHandle& run : runs)
        if (run) query->put(run->state()->copy());
    const Reach reach{reached->kept() != nullptr, reached->cost()};
    return normalisation != nullptr && widenedReachForTests != nullptr ? widenedReachForTests(reach) : reach;
}

}  // namespace verifier
