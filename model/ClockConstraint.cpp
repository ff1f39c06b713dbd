#include "model/ClockConstraint.h"

#include <string>
#include <utility>

#include "model/RuntimeError.h"

namespace model {

namespace {

int32_t saturatingNegation(int32_t value) { return value == INT32_MIN ? INT32_MAX : -value; }

}  // namespace

void throwClockBoundOutOfRange(uint32_t position) {
    throw CannotEvaluateExpression("Clock bound out of range", position);
}

void throwClockBoundOutOfRange(int32_t lower, int32_t upper, uint32_t position) {
    std::string message = "Clock bound out of range: " + std::to_string(lower);
    if (upper != lower) message += " to " + std::to_string(upper);
    const bool above = lower > zones::kMaxConstant;
    message += above ? " is above the limit " : " is below the limit ";
    message += std::to_string(above ? zones::kMaxConstant : -zones::kMaxConstant);
    throw CannotEvaluateExpression(message.c_str(), position);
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

ClockConstraint ClockConstraint::negation() const {
    return ClockConstraint(j, i, new Product(new Constant(-1), bound), !strict, clocksOfJ,
                           clocksOfI, saturatingNegation(upper), saturatingNegation(lower),
                           position);
}

}  // namespace model
