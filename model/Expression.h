#pragma once

#include <cstdint>
#include <utility>

#include "base/Object.h"
#include "model/Visitors.h"

namespace model {

class PublicState;

// Something the compiled model evaluates on a state as a number: discrete
// guards, synchronisation values, updates, rates, the discrete operands of
// state formulas. Updates change the state through PublicState. Most
// expressions are byte code; the few classes here are the ones the runtime
// model builds itself. Exceptions of operands pass through unchanged, and
// what an update changed before a failure stays changed.
class Expression : public base::Object {
public:
    // Lets the visitor visit the operands, then this expression.
    virtual void accept(ExpressionVisitor* visitor) = 0;
    virtual int32_t evaluate(PublicState* state) = 0;
};

using ExpressionHandle = base::Handle<Expression>;

class Constant : public Expression {
public:
    explicit Constant(int32_t value) : value_(value) {}
    void accept(ExpressionVisitor* visitor) override { visitor->visitConstant(this); }
    int32_t evaluate(PublicState*) override { return value_; }
    int32_t value() const { return value_; }

private:
    int32_t value_;
};

// 1 where the operand is 0, else 0.
class NotExpression : public Expression {
public:
    explicit NotExpression(ExpressionHandle operand) : operand_(std::move(operand)) {}
    void accept(ExpressionVisitor* visitor) override;
    int32_t evaluate(PublicState* state) override { return operand_->evaluate(state) == 0 ? 1 : 0; }
    const ExpressionHandle& operand() const { return operand_; }

private:
    ExpressionHandle operand_;
};

// Evaluates left, then answers the value of right.
class CommaExpression : public Expression {
public:
    CommaExpression(ExpressionHandle left, ExpressionHandle right)
        : left_(std::move(left)), right_(std::move(right)) {}
    void accept(ExpressionVisitor* visitor) override;
    int32_t evaluate(PublicState* state) override;
    const ExpressionHandle& left() const { return left_; }
    const ExpressionHandle& right() const { return right_; }

private:
    ExpressionHandle left_;
    ExpressionHandle right_;
};

// An operator over two operands: evaluates right, then left, and combines.
class BinaryExpression : public Expression {
public:
    BinaryExpression(ExpressionHandle left, ExpressionHandle right)
        : left_(std::move(left)), right_(std::move(right)) {}
    int32_t evaluate(PublicState* state) override;

    virtual int32_t apply(int32_t left, int32_t right) const = 0;
    // The range of the result when the left operand ranges over [lo1, hi1]
    // and the right over [lo2, hi2].
    virtual std::pair<int32_t, int32_t> interval(int32_t lo1, int32_t hi1, int32_t lo2,
                                                 int32_t hi2) const = 0;

    const ExpressionHandle& left() const { return left_; }
    const ExpressionHandle& right() const { return right_; }

private:
    ExpressionHandle left_;
    ExpressionHandle right_;
};

// The 32-bit product, wrapping like the machine does. The compiler builds a
// negated clock bound as Product(Constant(-1), bound).
class Product : public BinaryExpression {
public:
    using BinaryExpression::BinaryExpression;
    void accept(ExpressionVisitor* visitor) override;
    int32_t apply(int32_t left, int32_t right) const override;
    // When a corner product leaves the int range the result may wrap to any
    // value, so the answer is then the whole int range.
    std::pair<int32_t, int32_t> interval(int32_t lo1, int32_t hi1, int32_t lo2,
                                         int32_t hi2) const override;
};

// Adds 1 (wrapping) to one meta value of the GlobalState behind the state
// and answers 0; through a state that has no GlobalState it changes nothing.
// Opaque to visitors.
class IncrementMeta : public Expression {
public:
    explicit IncrementMeta(int metaIndex) : metaIndex_(metaIndex) {}
    void accept(ExpressionVisitor*) override {}
    int32_t evaluate(PublicState* state) override;
    int metaIndex() const { return metaIndex_; }

private:
    int metaIndex_;
};

// Adds with 32-bit wrap-around, without signed overflow.
inline int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Multiplies with 32-bit wrap-around, without signed overflow.
inline int32_t wrappingMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace model
