#pragma once

// Choosing where a search over lower/upper-abstracted zones keeps apart
// what decides deadlock (see LULocalNormalisationFilter and
// keys::CROSSED_CONSTANTS).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/System.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationInfo.h"
#include "verifier/AlikeReads.h"
#include "verifier/ExactFinds.h"
#include "verifier/FindReplay.h"

namespace verifier {

// The crossed constants of the next search: a flag per location and clock
// (a row per location of the system, an entry per clock of the clock
// table), those of the last search and those chosen since.
class ConstantCrossings {
public:
    // `crossed`: the flags of the search whose finds are covered (empty for
    // none); `bounds`: its normalisation information. Both must outlive it,
    // and so must `replay`, the replay of that search's finds.
    ConstantCrossings(FindReplay& replay, model::System& system, const search::NormalisationInfo& bounds,
                      std::vector<uint8_t> crossed);

    // Crosses more constants so that the recorded steps of each find,
    // followed with the flags, no longer make a find cheaper than what they
    // reach over exact zones. The candidates are the clocks each process's
    // location reads where a find was made and the flags leave uncrossed.
    // One process that can move ends a deadlock, so a single crossing most
    // often keeps a find apart, and the crossing that keeps most of the
    // finds apart is most likely what they have in common: such crossings
    // are taken one at a time, the first of those that keep as many apart
    // in the order of the candidates, where locations that bound how long a
    // process stays (an invariant) come first, since a clock crossed where
    // time may pass without end sets many more valuations apart. A find no
    // single crossing keeps apart gets all of its candidates but those,
    // tried in order, it does without. Every crossing is carried to the
    // locations that read the clock alike (AlikeReads), whatever their
    // constants, and judged with them: processes of one shape invent one
    // deadlock each, which one round then keeps apart in all of them.
    // Passes on what the replays throw.
    void cover(const std::vector<HeldBackFind>& finds);

    // Whether cover crossed a constant the flags it began with did not.
    bool crossedMore() const { return crossedMore_; }
    const std::vector<uint8_t>& flags() const { return flags_; }

private:
    // The search's normalisation, but for `flags`, initialised.
    std::unique_ptr<search::LULocalNormalisationFilter> normalisation(const std::vector<uint8_t>& flags);
    // Whether the steps of `find`, followed with `normalisation`, make no
    // find cheaper than they reach over exact zones.
    bool keepsApart(search::LULocalNormalisationFilter& normalisation, const HeldBackFind& find);
    // The flags of `find`'s candidates, in the order tried.
    std::vector<size_t> candidates(const HeldBackFind& find) const;
    // Whether a process can stay in the location of `flag` only for a
    // bounded time.
    bool boundsStay(size_t flag) const;
    // Crosses the candidates of `find` but those it does without.
    void crossAllNeeded(const HeldBackFind& find);
    // Sets `flag` in `flags`, and the flags alike it.
    void crossAlike(std::vector<uint8_t>& flags, size_t flag);
    // cover, but for telling whether it crossed more.
    void coverOpen(const std::vector<HeldBackFind>& finds);

    FindReplay& replay_;
    model::System& system_;
    const search::NormalisationInfo& bounds_;
    int dimension_;
    std::vector<uint8_t> flags_;
    bool crossedMore_ = false;
    // Made at the first crossing.
    std::optional<AlikeReads> alike_;
};

}  // namespace verifier
