#pragma once

#include <cstdint>
#include <vector>

#include "model/Expression.h"
#include "model/System.h"

namespace search {

// A guarded progress measure: the measure's value where the guard holds,
// the least progress value (ProgressValue::kLeast) where it does not.
class ProgressExpression : public Expression {
public:
    ProgressExpression(ExpressionHandle guard, ExpressionHandle measure)
        : guard_(std::move(guard)), measure_(std::move(measure)) {}

    // Walks the guard, then the measure; the pair itself has no visit of its
    // own.
    void accept(ExpressionVisitor* visitor) override;
    // The measure is evaluated only when the guard is not 0.
    int32_t evaluate(PublicState* state) override;

    const ExpressionHandle& guard() const { return guard_; }
    const ExpressionHandle& measure() const { return measure_; }

private:
    ExpressionHandle guard_;
    ExpressionHandle measure_;
};

// The expression that computes one of the system's progress measures: the
// measure itself when it has no guard, else a ProgressExpression over both.
ExpressionHandle makeProgressExpression(const System::ProgressMeasure& measure);

// One progress expression per measure, in order.
std::vector<ExpressionHandle> makeProgressExpressions(const std::vector<System::ProgressMeasure>& measures);

}  // namespace search
