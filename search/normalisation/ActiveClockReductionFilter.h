#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/normalisation/NormalisationStage.h"

namespace search {

// Frees, in the zone of every item's state, each clock that no current
// location still needs, so that states differing only in such clocks get the
// same zone. A clock is active in a location when the info mentions it (a
// constant or a difference constraint: active everywhere), when the
// location's invariant or an outgoing clock guard compares it, or when it is
// active in the target of an outgoing edge that does not reset it. The
// reference clock and the hidden clock ClockInfo::hiddenClock() are never
// freed. The first stage of NormalisationFilter, which gives it the
// property's info.
//
// Keys: see NormalisationStage. `init` needs the system set (else Bug) and
// prepared, and throws Bug "Normalisation information names an unknown
// clock" for a difference constraint outside the clock table. `put`
// allocates nothing; it hands the same item on and answers the output's
// answer.
class ActiveClockReductionFilter : public NormalisationStage {
public:
    void init() override;
    bool put(TransitionItem* item) override;

    // flags[k] (dimension entries) becomes 1 for every clock active in the
    // state and 0 for the others.
    void activeClocks(const model::GlobalState& state, uint8_t* flags) const;

private:
    // Bit k of the words of `active` for every clock the state needs.
    void collectActive(const model::GlobalState& state, uint32_t* active) const;

    size_t words_ = 1;
    int hiddenClock_ = -1;
    // Location (by its index in the system) times words_: a bit per clock.
    std::vector<uint32_t> active_;
    // The active clocks of one put.
    std::vector<uint32_t> scratch_;
};

std::unique_ptr<ActiveClockReductionFilter> makeActiveClockReductionFilter();

}  // namespace search
