#include "search/StartNormalisation.h"

#include "base/Bug.h"
#include "base/ScopeExit.h"

namespace search {

bool StartNormalisation::put(TransitionItem* item) {
    model::HeldState state(item->first);
    if (holding_ == nullptr) throw base::Bug("A start state's normalisation put a state outside the start");
    holding_->emplace_back(std::move(state), item->second);
    return true;
}

void StartNormalisation::start(TransitionToTransitionFilter* normalisation, TransitionSink& list,
                               TransitionItem& item, TransitionSink& delay) {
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
