/*
 * Walks and evaluates the operator expressions. Visitors meet the operands left to right before
 * the node itself, while a binary operator evaluates its right operand first. Arithmetic wraps at
 * 32 bits.
 */
#include "model/Expression.h"

#include <algorithm>
#include <climits>

#include "model/GlobalState.h"

namespace model {

void NotExpression::accept(ExpressionVisitor* visitor) {
    operand_->accept(visitor);
    visitor->visitNotExpression(this);
}

void CommaExpression::accept(ExpressionVisitor* visitor) {
    left_->accept(visitor);
    right_->accept(visitor);
    visitor->visitCommaExpression(this);
}

int32_t CommaExpression::evaluate(PublicState* state) {
    left_->evaluate(state);
    return right_->evaluate(state);
}

// When both operands would throw, the right one's exception is what the caller sees, and left
// never runs.
int32_t BinaryExpression::evaluate(PublicState* state) {
    int32_t rightValue = right_->evaluate(state);
    int32_t leftValue = left_->evaluate(state);
    return apply(leftValue, rightValue);
}

void Product::accept(ExpressionVisitor* visitor) {
    left()->accept(visitor);
    right()->accept(visitor);
    visitor->visitProduct(this);
}

int32_t Product::apply(int32_t left, int32_t right) const { return wrappingMultiply(left, right); }

std::pair<int32_t, int32_t> Product::interval(int32_t lo1, int32_t hi1, int32_t lo2,
                                              int32_t hi2) const {
    // A product over two ranges is extreme at their corners: [-2, 3] times [4, 5] gives -8, -10,
    // 12 and 15, hence {-10, 15}. In 64 bits no corner overflows.
    const int64_t corners[] = {int64_t{lo1} * lo2, int64_t{lo1} * hi2, int64_t{hi1} * lo2,
                               int64_t{hi1} * hi2};
    auto [lowest, highest] = std::minmax_element(std::begin(corners), std::end(corners));
    // 65536 * 65536 wraps to 0, so clamped corners would not bound the result.
    if (*lowest < INT32_MIN || *highest > INT32_MAX) return {INT32_MIN, INT32_MAX};
    return {static_cast<int32_t>(*lowest), static_cast<int32_t>(*highest)};
}

int32_t IncrementMeta::evaluate(PublicState* state) {
    GlobalState* whole = state->globalState();
    if (whole == nullptr) return 0;
    int32_t& value = whole->metas()[metaIndex_];
    value = wrappingAdd(value, 1);
    return 0;
}

}  // namespace model
