#pragma once

// Reading the clock constants of a NormalisationInfo into the arrays the
// extrapolations of the zone library take.

#include <cstdint>
#include <vector>

#include "zones/Bound.h"

namespace search {

class NormalisationInfo;

// A collected constant as the zone library accepts it: the two markers
// (zones::kNoConstant for none, zones::kNoLimit for a clock never
// abstracted) keep their meaning, anything below "none" is none, and every
// other value is clamped to -zones::kMaxConstant..zones::kMaxConstant. Guard,
// invariant and reset constants outside that range are refused where they
// enter a zone, so clamping a larger constant loses nothing.
constexpr int32_t clampConstant(int64_t constant) {
    if (constant == zones::kNoConstant || constant == zones::kNoLimit) return static_cast<int32_t>(constant);
    if (constant < zones::kNoConstant) return zones::kNoConstant;
    if (constant < -zones::kMaxConstant) return -zones::kMaxConstant;
    if (constant > zones::kMaxConstant) return zones::kMaxConstant;
    return static_cast<int32_t>(constant);
}

// Entry k of `bounds` clamped, for k below `dimension`; zones::kNoConstant
// for the clocks the vector does not reach. An info built for another clock
// table is thus read safely: missing clocks have no constant, extra ones are
// never read.
std::vector<int32_t> boundsForDimension(const std::vector<int32_t>& bounds, int dimension);

// The number of clocks in the clock table, the reference clock included, at
// least 1: the dimension of every zone of the model.
int clockDimension();

// Throws Bug "Normalisation information names an unknown clock" when a
// difference constraint of the info names a clock outside 0..dimension-1.
void checkDifferenceClocks(const NormalisationInfo& info, int dimension);

}  // namespace search
