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
// A cut whose part the word may not hold (x_i >= 2^30 - 2 cut by
// x_j - x_i >= 2, as in a client's start state; see
// zones::dbmConstraintStaysInWord) is made in 64 bits (zones::WideZone),
// and so are the cuts after it; each part that comes out of them goes on
// loosened above the ceiling: every bound beyond -ceiling..ceiling relaxed,
// as extrapolation with the ceiling for every clock relaxes it
// (WideZone::abstractAbove). The ceiling is at least every constraint's
// constant and every constant the output extrapolates with. That is no
// approximation for the output, BasicNormFilter, which notes the sides of
// the part, extrapolates it and cuts it by those sides. Its extrapolation
// first maps every bound by a map that only grows with the bound and gives
// a bound beyond the ceiling what it gives the ceiling itself, then closes.
// The loosened part's bounds lie between the exact part's and their
// loosened values: they map to the exact part's mapped bounds, and lie on
// the same side as those of every constraint, whose constant is within the
// ceiling. So the output hands on exactly what it would from the exact
// part, had a word held it; the test that sends a cut this way is cheap and
// errs only towards it, which costs time and changes nothing.
//
// `put` answers true when any item it handed on was answered true. When the
// output, a state copy or a cut (ClockBoundsTooLarge, where the zone library
// cannot hold it, or where a part loosened above the ceiling still leaves
// the word) throws, every state the chain still owns is returned to its pool
// before the exception passes on.
class SplitFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    // The constraints (i, j, raw) mean x_i - x_j bounded by raw; their clocks
    // lie in the current clock table, whose size every zone that passes must
    // have (else Bug). `outputConstant` is the largest absolute value of the
    // constants the output extrapolates with (BasicNormFilter::
    // largestConstant); zones::kNoLimit for an output that leaves some clock
    // unabstracted, where a cut the word cannot hold throws
    // ClockBoundsTooLarge.
    SplitFilter(std::vector<zones::constraint_t> constraints, TransitionSink* next, int32_t outputConstant = 0);

    // Starts with an empty stack.
    void init() override;
    bool put(TransitionItem* item) override;

private:
    struct Pending {
        model::HeldState state;
        size_t stages;  // the stages still ahead of it
    };

    // Runs `state` down through the first `stages` stages, pushing a copy at
    // every cut, until a cut whose part the word may not hold. Answers the
    // stages still ahead of the state then, that cut's included (0: none).
    // On a throw the caller still owns `state`.
    size_t split(model::GlobalState* state, size_t stages);
    // Runs `state` down through the first `stages` stages in 64 bits and
    // hands on each part loosened above the ceiling, in the order of the
    // stages calling each other; answers whether any was answered true.
    bool splitWide(model::HeldState state, size_t stages, model::ConstEdgeArray edges);
    // Releases the states pushed above `base`, the newest first.
    void releasePending(size_t base);

    int dimension_;
    std::vector<zones::constraint_t> constraints_;
    // Above it parts cut in 64 bits are loosened; -1: no such cut is made.
    int32_t ceiling_;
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
    // The largest absolute value of the constants of maxBounds() (those
    // without a constant count nothing), zones::kNoLimit when a clock is
    // never abstracted.
    int32_t largestConstant() const;

private:
    int dimension_;
    std::vector<zones::constraint_t> differences_;
    // Entry k: the larger of clock k's lower and upper constant; entry 0 is 0.
    std::vector<int32_t> maxBounds_;
    // The sides noted in one put.
    std::vector<zones::constraint_t> noted_;
};

}  // namespace search
