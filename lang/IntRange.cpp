/*
 * Combines two ranges bound by bound and counts their values; disjoint inputs such as [1, 2] and
 * [5, 6] intersect to (5, 2), which counts as empty.
 */
#include "lang/IntRange.h"

#include <algorithm>

namespace VORN {

intrange_t intrange_t::intersect(const intrange_t& other) const {
    return intrange_t(std::max(lower, other.lower), std::min(upper, other.upper));
}

intrange_t intrange_t::join(const intrange_t& other) const {
    return intrange_t(std::min(lower, other.lower), std::max(upper, other.upper));
}

uint64_t intrange_t::size() const {
    if (isEmpty()) return 0;
    return static_cast<uint64_t>(static_cast<int64_t>(upper) - static_cast<int64_t>(lower)) + 1;
}

}  // namespace VORN
