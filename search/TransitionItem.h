#pragma once

#include <utility>

#include "model/Edge.h"
#include "model/GlobalState.h"
#include "pipeline/Connectable.h"

namespace search {

// A source state with the edges of one transition (sender first, receivers
// after it in process order): what flows between the transition filter and
// the passed/waiting list. The item with an empty edge array is the end
// marker with which the transition filter closes the transitions of a state.
using TransitionItem = std::pair<model::GlobalState*, model::ConstEdgeArray>;

// The pipeline shapes of the search components.
using StateFilter = pipeline::Filter<model::GlobalState, model::GlobalState>;
using StateToTransitionFilter = pipeline::Filter<model::GlobalState, TransitionItem>;
using TransitionToTransitionFilter = pipeline::Filter<TransitionItem, TransitionItem>;
using TransitionToStateFilter = pipeline::Filter<TransitionItem, model::GlobalState>;
using StateSink = pipeline::Sink<model::GlobalState>;
using TransitionSink = pipeline::Sink<TransitionItem>;

// The shared empty transition: an array holding only the terminator.
model::ConstEdgeArray emptyEdgeArray();

}  // namespace search
