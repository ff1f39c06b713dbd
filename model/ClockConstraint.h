#pragma once

#include <cstdint>
#include <set>

#include "model/Expression.h"
#include "zones/Dbm.h"

namespace model {

class PublicState;

// One clock constraint x_i - x_j < bound (strict) or x_i - x_j <= bound, where
// the clocks and the bound are expressions evaluated on the state, so that
// clocks picked from arrays and bounds over variables work. A value record:
// copying it copies its handles and sets.
//
// The clock sets and the range of the bound are filled by the compiler for
// the normalisation information, which derives maximal clock constants from
// them; evaluation reads only i, j, bound and strict.
struct ClockConstraint {
    // Evaluates to the number of the first clock (0 is the reference clock).
    ExpressionHandle i;
    // Evaluates to the number of the second clock.
    ExpressionHandle j;
    ExpressionHandle bound;
    bool strict = false;
    // Every clock number (1 and up) that i may evaluate to; empty when i is
    // the reference clock.
    std::set<int32_t> clocksOfI;
    // The same for j.
    std::set<int32_t> clocksOfJ;
    // The least and greatest values the bound may take.
    int32_t lower = 0;
    int32_t upper = 0;
    // Where the comparison the constraint comes from starts in the model
    // text, reported when the bound's value cannot be used as a clock bound.
    uint32_t position = 0;

    ClockConstraint(ExpressionHandle i, ExpressionHandle j, ExpressionHandle bound, bool strict,
                    std::set<int32_t> clocksOfI, std::set<int32_t> clocksOfJ, int32_t lower,
                    int32_t upper, uint32_t position = 0);

    // The constraint that holds exactly where this one does not:
    // x_j - x_i < -bound for x_i - x_j <= bound, x_j - x_i <= -bound for
    // x_i - x_j < bound. The clock sets are swapped and the range becomes
    // [-upper, -lower] (a range end of INT32_MIN negates to INT32_MAX, which
    // still bounds every value the negated bound can usefully take).
    ClockConstraint negation() const;

    // Evaluates i, j and the bound on the state, in this order, into the
    // triple a zone applies. With `lowerBoundsNonStrict`, a constraint whose i
    // is the reference clock is made non-strict. Throws
    // CannotEvaluateExpression "Clock bound out of range" (at `position`)
    // when the bound lies outside what the zone library accepts
    // (-zones::kMaxConstant..zones::kMaxConstant); exceptions of the
    // expressions pass on.
    zones::constraint_t evaluate(PublicState* state, bool lowerBoundsNonStrict) const;
};

// Throws CannotEvaluateExpression "Clock bound out of range" at `position`;
// out of line, so that the evaluation stays small.
[[noreturn]] [[gnu::cold]] void throwClockBoundOutOfRange(uint32_t position);

// The same for a bound whose every value, `lower` to `upper`, lies beyond
// one end of the zone library's range, known before any evaluation, at the
// comparison from `position` to `end`: the message names the bound's value
// (or values) and the limit it passes, as in "Clock bound out of range:
// 2147483647 is above the limit 536870911".
[[noreturn]] void throwClockBoundOutOfRange(int32_t lower, int32_t upper, uint32_t position, uint32_t end);

// Inline: it runs for every guard and invariant of a search.
inline zones::constraint_t ClockConstraint::evaluate(PublicState* state,
                                                     bool lowerBoundsNonStrict) const {
    int32_t first = i->evaluate(state);
    int32_t second = j->evaluate(state);
    int32_t value = bound->evaluate(state);
    // The zone library's range is symmetric, so a negated bound that passes
    // here passes too; outside it the raw form would overflow or reach the
    // infinity code.
    if (value < -zones::kMaxConstant || value > zones::kMaxConstant)
        throwClockBoundOutOfRange(position);
    bool nonStrict = !strict || (lowerBoundsNonStrict && first == 0);
    return {first, second, nonStrict ? zones::nonStrictBound(value) : zones::strictBound(value)};
}

}  // namespace model
