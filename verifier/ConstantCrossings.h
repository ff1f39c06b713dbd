#pragma once

// Choosing where a search over lower/upper-abstracted zones keeps apart
// what decides deadlock (see LULocalNormalisationFilter and
// keys::CROSSED_CONSTANTS).

#include <cstdint>
#include <memory>
#include <vector>

#include "model/GlobalState.h"
#include "model/System.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationInfo.h"
#include "verifier/FindReplay.h"

namespace verifier {

// The crossed constants of the next search: a flag per location and clock
// (a row per location of the system, an entry per clock of the clock
// table), those of the last search and those chosen since.
class ConstantCrossings {
public:
    // `crossed`: the flags of the search whose finds are covered (empty for
    // none); `bounds`: its normalisation information. Both must outlive it.
    ConstantCrossings(FindReplay& replay, model::System& system, const search::NormalisationInfo& bounds,
                      std::vector<uint8_t> crossed);

    // Crosses more constants where `find` was made, so that its recorded
    // steps, followed with the flags, no longer make a find cheaper than
    // `exact` (what the steps reach over exact zones). The candidates are
    // the clocks each process's location reads and the flags leave
    // uncrossed, in process order: the first that does it alone, else all
    // but those, tried in order, that it does without. Nothing where the
    // flags do it already. Passes on what the replays throw.
    void cover(const model::GlobalState& find, const Reach& exact);

    // Whether cover crossed any constant.
    bool crossedMore() const { return crossedMore_; }
    const std::vector<uint8_t>& flags() const { return flags_; }

private:
    // Whether the steps recorded up to `index`, followed with `flags`,
    // make no find cheaper than `exact`.
    bool covers(const std::vector<uint8_t>& flags, int index, const Reach& exact);

    FindReplay& replay_;
    model::System& system_;
    const search::NormalisationInfo& bounds_;
    int dimension_;
    std::vector<uint8_t> flags_;
    bool crossedMore_ = false;
};

}  // namespace verifier
