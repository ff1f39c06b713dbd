/*
 * Fits clock constants collected for one clock table to the dimension in use, and rejects
 * difference constraints on clocks outside it.
 */
#include "search/normalisation/NormalisationBounds.h"

#include <algorithm>

#include "base/Bug.h"
#include "model/GlobalTables.h"
#include "search/normalisation/NormalisationInfo.h"

using namespace model;

using base::Bug;

namespace search {

std::vector<int32_t> boundsForDimension(const std::vector<int32_t>& bounds, int dimension) {
    std::vector<int32_t> result(static_cast<size_t>(dimension), zones::kNoConstant);
    // For dimension 4, a vector of 2 entries leaves clocks 2 and 3 without a constant; of 6
    // entries the last two are ignored.
    const size_t known = std::min(result.size(), bounds.size());
    for (size_t k = 0; k < known; ++k) result[k] = clampConstant(bounds[k]);
    return result;
}

int clockDimension() { return std::max(1, ClockInfo::size()); }

void checkDifferenceClocks(const NormalisationInfo& info, int dimension) {
    const auto known = [dimension](int32_t clock) { return clock >= 0 && clock < dimension; };
    for (const zones::constraint_t& c : info.differences)
        if (!known(c.i) || !known(c.j)) throw Bug("Normalisation information names an unknown clock");
}

}  // namespace search
