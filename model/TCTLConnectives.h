#pragma once

#include <iosfwd>
#include <list>
#include <vector>

#include "model/AbstractTCTLExpression.h"

namespace model {

// Conjunction and disjunction of two state formulas. Both short-circuit: the
// right operand is not asked when the left one settles the answer. Every
// operation recurses once per level of the formula tree with a small frame;
// the depth of the trees that reach them is bounded where formulas are read.

// What the two connectives share: their operands, which they hold counted.
class BinaryTCTLExpression : public AbstractTCTLExpression {
public:
    BinaryTCTLExpression(TCTLExpressionHandle left, TCTLExpressionHandle right);

    bool isStateTest() const override { return false; }
    // Both operands are discrete.
    bool isDiscrete() const override;

    const TCTLExpressionHandle& left() const { return left_; }
    const TCTLExpressionHandle& right() const { return right_; }

protected:
    // Writes "(" left connective right ")", a missing side as "(NULL)".
    void printWith(std::ostream& out, const char* connective) const;
    // Sends the visitor into the left operand, then the right one.
    void acceptOperands(TCTLVisitor* visitor);

    TCTLExpressionHandle left_;
    TCTLExpressionHandle right_;
};

class AndExpr final : public BinaryTCTLExpression {
public:
    // Both operands are required.
    AndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);

    // Left, right, then the visitor's visitAndExpr.
    void accept(TCTLVisitor* visitor) override;
    // "(" left " and " right ")".
    void print(std::ostream& out) const override;
    // OrExpr(not left, not right), the left operand negated first.
    TCTLExpressionHandle negate() override;
    bool evaluate(PublicState* state) override;
    // The left operand cuts the list, then the right one.
    void filter(std::list<GlobalState*>& states) override;
    // The cross product of the two normal forms: for every clause a of the
    // left in order, for every clause b of the right in order, a then b. An
    // empty side gives no clause.
    void toDNF(std::vector<Clause>& clauses) override;
    bool isConvex() const override;
};

class OrExpr final : public BinaryTCTLExpression {
public:
    // Either operand may be null for printing; every other operation requires
    // both.
    OrExpr(TCTLExpressionHandle left, TCTLExpressionHandle right);

    // Left, right, then the visitor's visitOrExpr.
    void accept(TCTLVisitor* visitor) override;
    // "(" left " or " right ")", a missing side written "(NULL)".
    void print(std::ostream& out) const override;
    // conjoin(not left, not right), the right operand negated first.
    TCTLExpressionHandle negate() override;
    // The right operand is evaluated only when the left one is false, on the
    // state as the left one left it: sound for the convex formulas its
    // callers evaluate (a discrete left side changes nothing).
    bool evaluate(PublicState* state) override;
    // Cuts a full copy of every state by the right operand and the states
    // themselves by the left one, then drops each part that another part of
    // the same input state (same trace index) contains; of two equal parts
    // the right one survives. The list ends with the left results, then the
    // right ones. On an exception every copy still held here is released,
    // the list holds only states the caller may release, and the exception
    // passes on unchanged.
    void filter(std::list<GlobalState*>& states) override;
    // The left operand's clauses, then the right operand's.
    void toDNF(std::vector<Clause>& clauses) override;
    // A discrete left side and a convex right side.
    bool isConvex() const override;
};

// The conjunction of a and b. When both are ClockExpr, b's constraints are
// appended to a's own list and a is returned: a is changed in place, so the
// caller passes as a a formula that nothing else holds (a and b may be the
// same formula). Otherwise a new AndExpr(a, b). Throws std::bad_typeid when
// either operand is null.
TCTLExpressionHandle conjoin(const TCTLExpressionHandle& a, const TCTLExpressionHandle& b);

}  // namespace model
