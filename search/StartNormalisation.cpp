#include "search/StartNormalisation.h"

#include "base/Bug.h"
#include "base/ScopeExit.h"
#include "model/RuntimeError.h"

namespace search {

bool StartNormalisation::put(TransitionItem* item) {
    model::HeldState state(item->first);
    if (holding_ == nullptr) throw base::Bug("A start state's normalisation put a state outside the start");
    holding_->emplace_back(std::move(state), item->second);
    return true;
}

bool StartNormalisation::withinInvariants(TransitionItem& item) {
    model::HeldState state(item.first);
    model::HeldState cut(state->copy());
    try {
        if (!cut->applyInvariants()) return false;
    } catch (const model::ClockBoundsTooLarge&) {
        // A cut by a difference past the top: the start goes on as it came,
        // and the normalisation makes that cut in 64 bits (see SplitFilter)
        // before the wait cuts the parts, which lie within the range, again.
        item.first = state.handOver();
        return true;
    }
    item.first = cut.handOver();
    return true;
}

void StartNormalisation::start(TransitionToTransitionFilter* normalisation, TransitionSink& list,
                               TransitionItem& item, TransitionSink& delay) {
    if (!withinInvariants(item)) return;
    if (normalisation == nullptr) {
        delay.put(&item);
        return;
    }
    Parts parts;
    {
        holding_ = &parts;
        normalisation->connect(this);
        base::ScopeExit open([&] {
            normalisation->connect(&list);
            holding_ = nullptr;
        });
        normalisation->put(&item);
    }
    for (auto& [state, edges] : parts) {
        TransitionItem part{state.handOver(), edges};
        delay.put(&part);
    }
}

std::unique_ptr<StartNormalisation> makeStartNormalisation() { return std::make_unique<StartNormalisation>(); }

}  // namespace search
