#pragma once

// The stages behind the active-clock reduction of NormalisationFilter: the
// splits that put every zone on one side of each difference constraint, and
// the extrapolation that keeps it there.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/HeldState.h"
#include "search/normalisation/NormalisationStage.h"
#include "zones/Dbm.h"

namespace search {

// The chain of split stages, one per difference constraint, run as a loop.
// Constraints are passed in ascending order and an item meets them from the
// last to the first. At each stage a zone that lies wholly on one side of the
// constraint goes on unchanged; a zone with points on both sides is cut: a
// full copy of the state is taken, the incoming state is restricted to the
// constraint and goes on through the remaining stages and out, and the copy,
// restricted to the complement, follows it through the same remaining stages
// afterwards. The copies waiting for their turn sit on a stack, so one item
// costs no recursion however many stages there are, and the output order is
// that of stages calling each other: depth first, constraint side first.
//
// `put` answers true when any item it handed on was answered true. When the
// output, a state copy or a cut (ClockBoundsTooLarge, where the zone library
// cannot hold it) throws, every state the chain still owns is returned to
// its pool before the exception passes on.
class SplitFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    // The constraints (i, j, raw) mean x_i - x_j bounded by raw; their clocks
    // lie in the current clock table, whose size every zone that passes must
    // have (else Bug).
    SplitFilter(std::vector<zones::constraint_t> constraints, TransitionSink* next);

    // Starts with an empty stack.
    void init() override;
    bool put(TransitionItem* item) override;

private:
    struct Pending {
        model::HeldState state;
        size_t stages;  // the stages still ahead of it
    };

    // Runs `state` down through the first `stages` stages, pushing a copy at
    // every cut. On a throw the caller still owns `state`.
    void split(model::GlobalState* state, size_t stages);
    // Releases the states pushed above `base`, the newest first.
    void releasePending(size_t base);

    int dimension_;
    std::vector<zones::constraint_t> constraints_;
    std::vector<Pending> pending_;
};

// The last stage: for every difference constraint, notes the side the zone
// lies on (the constraint itself when the zone is within it or not within the
// complement, else the complement), extrapolates with one maximal constant per
// clock (zones::dbmExtrapolateMax), and restricts the result to every noted
// side, so that no zone crosses a constraint it did not cross before. Hands
// the same item on and answers the output's answer; allocates nothing short
// of the ends of the constant range. Where the zone library cannot hold the
// result, the state goes back to its pool and ClockBoundsTooLarge passes on.
class BasicNormFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    // The constants and difference constraints of `info`, read for the
    // current clock table (see boundsForDimension).
    BasicNormFilter(const NormalisationInfo& info, TransitionSink* output);

    bool put(TransitionItem* item) override;

    const std::vector<int32_t>& maxBounds() const { return maxBounds_; }

private:
    int dimension_;
    std::vector<zones::constraint_t> differences_;
    // Entry k: the larger of clock k's lower and upper constant; entry 0 is 0.
    std::vector<int32_t> maxBounds_;
    // The sides noted in one put.
    std::vector<zones::constraint_t> noted_;
};

}  // namespace search
