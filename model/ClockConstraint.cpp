/*
 * Builds clock constraints, negates them and raises the errors for bounds the zone library cannot
 * take. Negation works on the expressions, not on values, so a bound over variables is negated
 * anew at each evaluation.
 */
#include "model/ClockConstraint.h"

#include <utility>

#include "model/RuntimeError.h"
#include "zones/BoundLimitMessage.h"

namespace model {

namespace {

// Negating INT32_MIN overflows int32_t, which is undefined behaviour, so that one value saturates.
int32_t saturatingNegation(int32_t value) { return value == INT32_MIN ? INT32_MAX : -value; }

}  // namespace

void throwClockBoundOutOfRange(uint32_t position) {
    throw CannotEvaluateExpression("Clock bound out of range", position);
}

void throwClockBoundOutOfRange(int32_t lower, int32_t upper, uint32_t position, uint32_t end) {
    throw CannotEvaluateExpression(zones::boundBeyondLimitMessage(lower, upper).c_str(), position, end);
}

ClockConstraint::ClockConstraint(ExpressionHandle i, ExpressionHandle j, ExpressionHandle bound,
                                 bool strict, std::set<int32_t> clocksOfI,
                                 std::set<int32_t> clocksOfJ, int32_t lower, int32_t upper,
                                 uint32_t position)
    : i(std::move(i)),
      j(std::move(j)),
      bound(std::move(bound)),
      strict(strict),
      clocksOfI(std::move(clocksOfI)),
      clocksOfJ(std::move(clocksOfJ)),
      lower(lower),
      upper(upper),
      position(position) {}

// Swapping the clocks and flipping strictness go together: x1 - x2 <= b with b in [3, 5] becomes
// x2 - x1 < -b with the range [-5, -3].
ClockConstraint ClockConstraint::negation() const {
    return ClockConstraint(j, i, new Product(new Constant(-1), bound), !strict, clocksOfJ,
                           clocksOfI, saturatingNegation(upper), saturatingNegation(lower),
                           position);
}

}  // namespace model
