/*
 * Builds the refusal text for clock bounds out of range.
 */
#include "zones/BoundLimitMessage.h"

#include "zones/Bound.h"

namespace zones {

std::string boundBeyondLimitMessage(int32_t lower, int32_t upper) {
    std::string message = "Clock bound out of range: " + std::to_string(lower);
    if (upper != lower) message += " to " + std::to_string(upper);
    // Testing lower alone is enough: the whole range lies beyond one end, so what is not above is
    // below.
    const bool above = lower > kMaxConstant;
    message += above ? " is above the limit " : " is below the limit ";
    message += std::to_string(above ? kMaxConstant : -kMaxConstant);
    return message;
}

}  // namespace zones
