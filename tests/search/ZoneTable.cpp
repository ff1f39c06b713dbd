/*
 * Turns a list of clock constraints into a dim x dim bound matrix, row by row, for expected-zone
 * tables.
 */
#include "ZoneTable.h"

#include <cstddef>

namespace searchtest {

std::vector<int32_t> zoneBounds(int dim, const std::vector<zones::constraint_t>& constraints) {
    std::vector<int32_t> bounds(static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim));
    zones::dbmInit(bounds.data(), dim);
    if (!constraints.empty())
        zones::dbmConstrainMany(bounds.data(), dim, constraints.data(), static_cast<int>(constraints.size()));
    return bounds;
}

std::vector<zones::constraint_t> between(int k, int32_t lower, int32_t upper) {
    // A lower bound is written as a difference from the reference clock: between(2, 3, 5) gives
    // x_0 - x_2 <= -3, then x_2 - x_0 <= 5.
    std::vector<zones::constraint_t> constraints{{0, k, zones::nonStrictBound(-lower)}};
    if (upper >= 0) constraints.push_back({k, 0, zones::nonStrictBound(upper)});
    return constraints;
}

}  // namespace searchtest
