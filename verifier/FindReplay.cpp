#include "verifier/FindReplay.h"

#include <memory>
#include <utility>

#include "base/Bug.h"
#include "base/OptionKey.h"
#include "pipeline/Adapters.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"
#include "verifier/EndSinks.h"

namespace verifier {

namespace {

// The end of the replay's chain: keeps the state that arrives.
struct Keep {
    model::HeldState* arrived;

    bool operator()(search::TransitionItem* item) const {
        *arrived = model::HeldState(item->first);
        return true;
    }
};

}  // namespace

FindReplay::FindReplay(const ReplaySetting& setting) : setting_(setting) {
    const search::FilterConfiguration& registry = *setting_.registry;
    successor_ = members_.add(registry.create<search::TransitionToTransitionFilter>(search::names::SUCCESSOR));
    if (successor_ == nullptr) throw base::Bug("Find replay without a successor filter");
    delay_ = members_.add(registry.create<search::TransitionToTransitionFilter>(search::names::DELAY));
    end_ = members_.add(pipeline::makeSinkAdapter<search::TransitionItem>(Keep{&arrived_}));
    base::setOption(members_, search::keys::SYSTEM, setting_.start->system());
    members_.init();
}

int32_t FindReplay::costOf(model::GlobalState* find) const {
    // The end sink's own costing, by a sink of the same kind that tells
    // nobody what it keeps.
    pipeline::Connectable nobody;
    std::unique_ptr<StopSink> probe = makeEndSink(setting_.traceOption, nobody, setting_.cost, setting_.costedParts);
    probe->put(find);
    return probe->cost();
}

Reach FindReplay::reach(int index, search::TransitionToTransitionFilter* normalisation) {
    return judge(follow(index, normalisation));
}

model::HeldState FindReplay::through(search::TransitionSink& first, search::TransitionItem& item) {
    arrived_ = model::HeldState();
    first.put(&item);
    return std::move(arrived_);
}

model::HeldState FindReplay::follow(int index, search::TransitionToTransitionFilter* normalisation) {
    // successor -> delay -> normalisation -> end, the stages that exist.
    search::TransitionSink* afterDelay = end_;
    if (normalisation != nullptr) {
        normalisation->connect(end_);
        afterDelay = normalisation;
    }
    search::TransitionSink* afterStep = afterDelay;
    if (delay_ != nullptr) {
        delay_->connect(afterDelay);
        afterStep = delay_;
    }
    successor_->connect(afterStep);

    model::HeldState state(setting_.start->copy());
    if (normalisation != nullptr) {
        search::TransitionItem start(state.handOver(), search::emptyEdgeArray());
        state = through(*normalisation, start);
        if (!state) return state;
    }
    search::TransitionItem first(state.handOver(), search::emptyEdgeArray());
    state = through(*afterStep, first);

    search::TraceHandle steps = setting_.steps->createTrace(index);
    for (steps->reset(); state && !steps->atEnd(); steps->next()) {
        search::TransitionItem step(state.handOver(), steps->current());
        state = through(*successor_, step);
    }
    return state;
}

Reach FindReplay::judge(model::HeldState end) const {
    if (!end) return {};
    // Judged as the search judges a state, which asks of a deadlock atom
    // only whether a valuation satisfies it, not for all of them, and costed
    // as the search's sink costs it.
    std::unique_ptr<search::QueryFilter> query = search::makeQueryFilter();
    std::unique_ptr<StopSink> reached = makeEndSink(setting_.traceOption, *query, setting_.cost, setting_.costedParts);
    query->connect(reached.get());
    base::setOption(*query, search::keys::EXPRESSION, setting_.formula);
    query->put(end.handOver());
    return {reached->kept() != nullptr, reached->cost()};
}

}  // namespace verifier
