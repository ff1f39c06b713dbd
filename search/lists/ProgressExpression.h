#pragma once

#include <cstdint>
#include <vector>

#include "model/Expression.h"
#include "model/System.h"

namespace search {

// A guarded progress measure: the measure's value where the guard holds,
// the least progress value (ProgressValue::kLeast) where it does not.
class ProgressExpression : public model::Expression {
public:
    ProgressExpression(model::ExpressionHandle guard, model::ExpressionHandle measure)
        : guard_(std::move(guard)), measure_(std::move(measure)) {}

    // Walks the guard, then the measure; the pair itself has no visit of its
    // own.
    void accept(model::ExpressionVisitor* visitor) override;
    // The measure is evaluated only when the guard is not 0.
    int32_t evaluate(model::PublicState* state) override;

    const model::ExpressionHandle& guard() const { return guard_; }
    const model::ExpressionHandle& measure() const { return measure_; }

private:
    model::ExpressionHandle guard_;
    model::ExpressionHandle measure_;
};

// The expression that computes one of the system's progress measures: the
// measure itself when it has no guard, else a ProgressExpression over both.
model::ExpressionHandle makeProgressExpression(const model::System::ProgressMeasure& measure);

// One progress expression per measure, in order.
std::vector<model::ExpressionHandle> makeProgressExpressions(
    const std::vector<model::System::ProgressMeasure>& measures);

}  // namespace search
