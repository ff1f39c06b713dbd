#include "search/deadlock/LoosenedQuestion.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "search/normalisation/NormalisationBounds.h"
#include "search/normalisation/NormalisationInfo.h"
#include "zones/BoundOverflow.h"
#include "zones/Dbm.h"
#include "zones/WideZone.h"

namespace search {

namespace {

int32_t magnitude(int32_t constant) { return constant < 0 ? -constant : constant; }

}  // namespace

int32_t largestConstant(const NormalisationInfo& info) {
    int32_t largest = 0;
    for (const std::vector<int32_t>* bounds : {&info.lowerBounds, &info.upperBounds})
        for (const int32_t bound : boundsForDimension(*bounds, clockDimension()))
            if (bound != zones::kNoConstant && bound != zones::kNoLimit) largest = std::max(largest, magnitude(bound));
    for (const zones::constraint_t& c : info.differences)
        largest = std::max(largest, magnitude(zones::boundConstant(c.bound)));
    return std::min(largest, zones::kMaxConstant);
}

int32_t largestModelConstant(model::System& system) {
    NormalisationInfo info;
    system.accept(&info);
    return largestConstant(info);
}

void loosenAboveDiagonalFree(const zones::raw_t* dbm, int dim, int32_t ceiling, int freed, zones::raw_t* loosened) {
    zones::WideZone(dbm, dim).loosenAboveDiagonalFree(ceiling, loosened);
    if (freed > 0 && freed < dim) zones::dbmFreeClock(loosened, dim, freed);
}

void loosenKeepingTheTime(const zones::WideZone& exact, int32_t ceiling, int hidden, zones::raw_t* out) {
    const int dim = exact.dimension();
    if (hidden <= 0 || hidden >= dim) {
        exact.loosenAboveDiagonalFree(ceiling, out);
        return;
    }
    // Without the time, the other clocks loosen as for any question; the
    // time is no step on a path between two of them.
    zones::WideZone others(exact);
    others.freeClock(hidden);
    others.loosenAboveDiagonalFree(ceiling, out);
    // The time's column, its lower bounds, as `exact` closed them: a path
    // into it through a loosened bound is no tighter than the bound, so
    // the zone stays closed, and its row, its upper bounds, dropped.
    for (int i = 0; i < dim; ++i) {
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(dim);
        if (i == hidden) {
            for (int j = 0; j < dim; ++j)
                out[at + static_cast<size_t>(j)] = j == hidden ? zones::kLeZero : zones::kInfinity;
            continue;
        }
        const int64_t bound = exact.at(i, hidden);
        // The time's least value past the word (every valuation late), or a
        // clock ahead of the time by more than the range.
        if (bound != zones::WideZone::kNone && !zones::boundFitsWord(bound)) zones::throwBoundOverflow();
        out[at + static_cast<size_t>(hidden)] =
            bound == zones::WideZone::kNone ? zones::kInfinity : static_cast<zones::raw_t>(bound);
    }
}

void boxAboveTheCeiling(const zones::WideZone& exact, int32_t ceiling, int freed, zones::raw_t* out) {
    const int dim = exact.dimension();
    const int64_t above = zones::nonStrictBound(ceiling);  // the loosest upper bound kept
    const int64_t below = zones::strictBound(-ceiling);    // what a lower one past it becomes
    zones::dbmInit(out, dim);
    for (int k = 1; k < dim; ++k) {
        if (k == freed) continue;
        const int64_t upper = exact.at(k, 0);
        if (upper != zones::WideZone::kNone && upper <= above) out[k * dim] = static_cast<zones::raw_t>(upper);
        out[k] = static_cast<zones::raw_t>(std::max(exact.at(0, k), below));
    }
    zones::dbmClose(out, dim);
}

}  // namespace search
