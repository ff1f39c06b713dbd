#pragma once

#include <iosfwd>
#include <vector>

#include "model/AbstractTCTLExpression.h"
#include "model/ClockConstraint.h"
#include "zones/Region.h"

namespace model {

// The conjunction of one or more clock constraints: the clock part of a
// guard or an invariant, or a clock atom of a property.
class ClockExpr final : public AbstractTCTLExpression {
public:
    // A conjunction of a copy of one constraint.
    explicit ClockExpr(const ClockConstraint& constraint);

    void accept(TCTLVisitor* visitor) override { visitor->visitClockExpr(this); }
    bool isStateTest() const override { return false; }
    // Writes "clock".
    void print(std::ostream& out) const override;
    // ((not c0 or not c1) or not c2) ...: a new one-constraint ClockExpr per
    // negated constraint, the OrExpr tree leaning left.
    TCTLExpressionHandle negate() override;
    // Evaluates every constraint (see ClockConstraint::evaluate) and hands
    // them to the state in one PublicState::constrain call, so that the zone
    // is closed once. A bound out of range throws before the zone is touched.
    bool evaluate(PublicState* state) override;
    bool isDiscrete() const override { return false; }
    bool isConvex() const override { return true; }

    // Applies the constraints, evaluated on `state`, to `zone` (closed, of
    // the dimension the clock numbers need) instead of the state's own zone;
    // a constraint whose i is the reference clock is applied as non-strict.
    // False when the zone became empty. Throws like evaluate, before the zone
    // is touched, and ClockBoundsTooLarge, with the zone lost, where the zone
    // library cannot hold the result.
    bool constrainZone(PublicState* state, zones::region& zone);

    const std::vector<ClockConstraint>& constraints() const { return constraints_; }

    // Appends copies of the constraints, in order (for conjoin). `more` may
    // be this expression's own list.
    void append(const std::vector<ClockConstraint>& more);

private:
    std::vector<ClockConstraint> constraints_;
};

}  // namespace model
