#pragma once

// Two rewritings of model-language expressions that the compilation of
// guards, selects, quantifiers and state formulas shares.

#include <cstdint>

#include "lang/Expression.h"
#include "lang/Symbol.h"

namespace compiler {

// One clock comparison brought into the form plusClock - minusClock compared
// with bound. An empty clock stands for the reference clock 0, an empty
// bound for 0.
struct ClockTerms {
    VORN::expression_t plusClock;
    VORN::expression_t minusClock;
    VORN::expression_t bound;
};

// Adds one side of a clock comparison to the terms: the left side with plus
// set, the right side without. An operand of base type int or bool is a
// bound term (a bool compared with a clock is the number 0 or 1) and joins
// the bound with its sign; sums and differences of clock terms are taken
// apart; anything else is a clock, which becomes plusClock or minusClock
// (a second clock of the same sign replaces the first: the type checker
// admits at most one). Nodes made here have type int and the span (0, 0).
// So x - y < 3 gives (x, y, 3), 5 < x gives (empty, x, -5), and
// x + 2 <= y + 7 gives (x, y, (-2) + 7).
void collectClockTerms(ClockTerms& terms, const VORN::expression_t& expression, bool plus);

// The expression with every identifier of the symbol replaced by a constant
// of the value at the identifier's span. Nodes on the way are copies that
// share what did not change; an expression without the symbol comes back
// itself.
VORN::expression_t substituteIdentifier(const VORN::expression_t& expression, const VORN::symbolref_t& symbol,
                                        int32_t value);

}  // namespace compiler
