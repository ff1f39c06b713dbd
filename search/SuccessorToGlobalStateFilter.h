#pragma once

#include <memory>

#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace search {

// Turns a transition item back into its state: passes the item's state on
// and answers the output's answer.
class SuccessorToGlobalStateFilter : public pipeline::AbstractFilter<TransitionItem, model::GlobalState> {
public:
    bool put(TransitionItem* item) override { return output->put(item->first); }
};

std::unique_ptr<SuccessorToGlobalStateFilter> makeSuccessorToGlobalStateFilter();

}  // namespace search
