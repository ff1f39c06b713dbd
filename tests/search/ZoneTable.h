#pragma once

// Zones written as lists of constraints, for tables that compare the zones
// filters produce with the expected ones bound by bound.

#include <cstdint>
#include <vector>

#include "zones/Dbm.h"

namespace searchtest {

// The closed zone of dimension dim cut from the unconstrained one by the
// constraints, row by row; an empty zone as closing leaves it.
std::vector<int32_t> zoneBounds(int dim, const std::vector<zones::constraint_t>& constraints);

// lower <= x_k <= upper; a negative upper leaves x_k unbounded above.
std::vector<zones::constraint_t> between(int k, int32_t lower, int32_t upper);

}  // namespace searchtest
