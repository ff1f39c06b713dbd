/*
 * Rewrites expression trees by recursive descent. One walk sorts the operands of a clock
 * comparison into two clocks and an integer bound, carrying the sign down through sums and
 * differences; the caller passes both sides with the same terms, so they accumulate. The other
 * replaces a symbol by a number, cloning only the nodes above a replacement.
 */
#include "compiler/ExpressionRewriting.h"

#include "lang/Position.h"
#include "lang/Type.h"


using VORN::expression_t;
using VORN::kind_t;
using VORN::position_t;
using VORN::typedesc_t;

namespace compiler {

void collectClockTerms(ClockTerms& terms, const expression_t& expression, bool plus) {
    constexpr position_t kNoSpan{0, 0};
    const typedesc_t base = expression.getType().getBase();
    // Tested before the operators, so an integer sum such as i + j joins the bound as one operand.
    if (base == typedesc_t::INT || base == typedesc_t::BOOL) {
        if (terms.bound.empty()) {
            terms.bound = plus ? expression_t::createUnary(kNoSpan, kind_t::UNARY_MINUS, expression, typedesc_t::INT)
                               : expression;
        } else {
            // The bound stands opposite the clocks, so a plus term is subtracted: x - 1 < y - 2
            // gives bound 1, then 1 - 2.
            terms.bound = expression_t::createBinary(kNoSpan, plus ? kind_t::MINUS : kind_t::PLUS, terms.bound,
                                                     expression, typedesc_t::INT);
        }
    } else if (expression.getKind() == kind_t::PLUS) {
        collectClockTerms(terms, expression[0], plus);
        collectClockTerms(terms, expression[1], plus);
    } else if (expression.getKind() == kind_t::MINUS) {
        collectClockTerms(terms, expression[0], plus);
        // Only the subtrahend changes sign; nested differences flip it back, so c in a - (b - c)
        // counts as plus.
        collectClockTerms(terms, expression[1], !plus);
    } else if (plus) {
        terms.plusClock = expression;
    } else {
        terms.minusClock = expression;
    }
}

namespace {

// substituteIdentifier into `result`; false, and `result` untouched, when
// the expression holds no identifier of the symbol.
bool substitute(const expression_t& expression, const VORN::symbolref_t& symbol, int32_t value,
                expression_t& result) {
    if (expression.empty()) return false;
    if (expression.getKind() == kind_t::IDENTIFIER) {
        if (expression.getSymbol() != symbol) return false;
        result = expression_t::createConstant(expression.getPosition(), value);
        return true;
    }
    const uint32_t count = expression.operandCount();
    expression_t copy;
    for (uint32_t i = 0; i < count; ++i) {
        expression_t operand;
        if (!substitute(expression[i], symbol, value, operand)) continue;
        // Cloned at the first changed operand, so the assignment below leaves the original node as
        // it was.
        if (copy.empty()) copy = expression.clone();
        copy[i] = operand;
    }
    if (copy.empty()) return false;
    result = copy;
    return true;
}

}  // namespace

expression_t substituteIdentifier(const expression_t& expression, const VORN::symbolref_t& symbol, int32_t value) {
    expression_t result;
    return substitute(expression, symbol, value, result) ? result : expression;
}

}  // namespace compiler
