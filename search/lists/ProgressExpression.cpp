/*
 * Turns a system's pairs of guard and measure into single expressions, so that code evaluating
 * them need not handle guards itself.
 */
#include "search/lists/ProgressExpression.h"

#include "search/lists/ProgressValue.h"

using namespace model;

namespace search {

void ProgressExpression::accept(ExpressionVisitor* visitor) {
    guard_->accept(visitor);
    measure_->accept(visitor);
}

int32_t ProgressExpression::evaluate(PublicState* state) {
    // Returning here keeps a measure that would fail outside its guard, say by a division by zero,
    // from being evaluated.
    if (guard_->evaluate(state) == 0) return ProgressValue::kLeast;
    return measure_->evaluate(state);
}

ExpressionHandle makeProgressExpression(const System::ProgressMeasure& measure) {
    // Without a guard the measure's own handle is returned, so no lower bound is applied here.
    if (!measure.first) return measure.second;
    return ExpressionHandle(new ProgressExpression(measure.first, measure.second));
}

std::vector<ExpressionHandle> makeProgressExpressions(const std::vector<System::ProgressMeasure>& measures) {
    std::vector<ExpressionHandle> expressions;
    expressions.reserve(measures.size());
    for (const System::ProgressMeasure& measure : measures) expressions.push_back(makeProgressExpression(measure));
    return expressions;
}

}  // namespace search
