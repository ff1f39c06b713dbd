#pragma once

#include <iosfwd>

#include "model/AbstractTCTLExpression.h"
#include "model/Expression.h"

namespace model {

// A discrete condition as a state formula: holds where the run-time
// expression evaluates to a non-zero value. The always-true formula is the
// adaptor over Constant(1).
class TCTLExpressionAdaptor final : public AbstractTCTLExpression {
public:
    explicit TCTLExpressionAdaptor(ExpressionHandle expression);

    // Only the visitor's visitTCTLExpressionAdaptor; the expression is not
    // visited.
    void accept(TCTLVisitor* visitor) override { visitor->visitTCTLExpressionAdaptor(this); }
    bool isStateTest() const override { return true; }
    // Writes "expr".
    void print(std::ostream& out) const override;
    // The adaptor over NotExpression(expression).
    TCTLExpressionHandle negate() override;
    bool evaluate(PublicState* state) override { return expression_->evaluate(state) != 0; }
    bool isDiscrete() const override { return true; }
    bool isConvex() const override { return true; }

    const ExpressionHandle& expression() const { return expression_; }

private:
    ExpressionHandle expression_;
};

}  // namespace model
