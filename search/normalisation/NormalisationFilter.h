#pragma once

#include <memory>

#include "base/Object.h"
#include "model/System.h"
#include "pipeline/ConnectableCollection.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/normalisation/NormalisationStage.h"

namespace search {

// The normalisation for models and properties with clock differences: every
// item passes an ActiveClockReductionFilter (with the info given to this
// filter), then the split stages of every difference constraint of the model
// and the info, then a BasicNormFilter, then the output. Each zone that
// reaches the extrapolation lies on one side of every difference constraint,
// and stays there.
//
// Keys: keys::EXPRESSION_INFO (a const NormalisationInfo*, copied) and
// keys::SYSTEM (a System*; a counted reference is kept) are stored, then every
// key goes to the stages of the current chain.
//
// `connect` comes before `init`. Each `init` deletes the previous chain and
// builds a new one from the info and system held then (Bug without a system
// or an output); a copy of the info, visited by the whole system, gives the
// split and extrapolation stages their constants and constraints. Throws Bug
// "Normalisation information names an unknown clock" when a difference
// constraint names a clock outside the clock table, and passes on the
// RuntimeError of an info that would hold too many difference constraints;
// after a failed init `put` releases the state and throws Bug until an init
// succeeds. `put` hands the item to the chain and answers its answer;
// `finish` goes to every stage. A stage whose zone the zone library cannot
// hold gives the state back to its pool and throws ClockBoundsTooLarge.
class NormalisationFilter : public pipeline::CompoundFilter<TransitionItem, TransitionItem> {
public:
    void setProperty(const char* key, const void* value) override;
    void init() override;
    bool put(TransitionItem* item) override;
    // As for any filter, a second connect replaces the first, also after
    // init, when the last stage of the chain holds the output.
    void connect(TransitionSink* next) override;

    const NormalisationInfo& info() const { return info_; }

private:
    NormalisationInfo info_;
    base::Handle<model::System> system_;
    TransitionSink* head_ = nullptr;
    // The last stage, which passes on to the output.
    pipeline::AbstractFilter<TransitionItem, TransitionItem>* last_ = nullptr;
};

std::unique_ptr<NormalisationFilter> makeNormalisationFilter();

}  // namespace search
