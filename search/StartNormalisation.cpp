#include "search/StartNormalisation.h"

#include "base/ScopeExit.h"

namespace search {

bool StartNormalisation::put(TransitionItem* item) {
    if (holding_ == nullptr) return output->put(item);
    model::HeldState state(item->first);
    holding_->emplace_back(std::move(state), item->second);
    return true;
}

void StartNormalisation::start(TransitionSink* normalisation, TransitionItem& item, TransitionSink& delay) {
    if (normalisation == nullptr) {
        delay.put(&item);
        return;
    }
    Parts parts;
    {
        holding_ = &parts;
        base::ScopeExit open([this] { holding_ = nullptr; });
        normalisation->put(&item);
    }
    for (auto& [state, edges] : parts) {
        TransitionItem part{state.handOver(), edges};
        delay.put(&part);
    }
}

std::unique_ptr<StartNormalisation> makeStartNormalisation() { return std::make_unique<StartNormalisation>(); }

}  // namespace search
