#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "lang/Expression.h"
#include "lang/IntRange.h"
#include "lang/Position.h"

namespace VORN {

// The expression is not constant over the interpreter's valuation, or has no
// value there. Callers treat it as "not constant" and report in their own
// words, so it carries nothing but its name.
class InterpreterException : public std::exception {
public:
    const char* what() const noexcept override { return "InterpreterException"; }
};

// The evaluation of a constant expression fails where the compiled code
// fails too when the model is compiled: a division or remainder by zero, a
// negative shift count, an index outside its array. Unlike an expression
// that is merely not constant, that is a fault of the model text. `what` is
// the compiled code's message; the span is the failing operation's (empty
// when applyOperator raised it without one). Callers that only ask whether
// an expression is constant take it as InterpreterException.
class InterpreterFault : public InterpreterException {
public:
    explicit InterpreterFault(const char* message, const position_t& span = {0, 0})
        : message_(message), span_(span) {}
    const char* what() const noexcept override { return message_; }
    const position_t& span() const { return span_; }

private:
    const char* message_;  // a literal
    position_t span_;
};

// A map from each constant symbol to the expression that gives its value.
using valuation_t = std::map<symbolref_t, expression_t>;

// Evaluates constant expressions (array sizes, range bounds, initialisers,
// template arguments) over a valuation. An expression evaluates to a
// sequence of integers: one for a scalar, one per cell for an array, a record
// or an initialiser list, in declaration order with arrays flattened row by
// row. Anything that is not constant throws InterpreterException.
//
// Arithmetic is 32-bit and wraps (INT_MAX + 1 is INT_MIN); shifts use the low
// five bits of their count; division truncates toward zero and the remainder
// takes the sign of the left operand: as the compiled code computes. Where
// that code fails, so does the interpreter, with InterpreterFault: division
// or remainder by zero ("Division by zero"), a negative shift count ("Left
// shift count is negative", "Right shift count is negative") and an index
// outside its array ("Array index out of range"). INT_MIN / -1 (or % -1) is
// not constant.
//
// The values of every symbol are computed once per interpreter and then
// reused, so a chain of constants that each use the one before twice takes
// linear time. Only successful evaluations are kept: the valuation only ever
// gains symbols, so a value once found stays right, while a failure may not.
// Array accesses are remembered by node, values and failures alike, until
// the valuation gains symbols: an index nested in indexes is evaluated once,
// not once more for every enclosing access. So the expression trees an
// interpreter has evaluated must not change while it lives.
//
// Evaluation nests at most kInterpreterDepthLimit steps deep, counting every
// operand and every identifier that leads to another constant's expression;
// a deeper evaluation (a long chain of constants, or a constant defined
// through itself) throws InterpreterException instead of exhausting the
// stack.
class Interpreter {
public:
    static constexpr int32_t kInterpreterDepthLimit = 4000;

    Interpreter() = default;
    // Reads `valuation`, which must outlive the interpreter and must not
    // change while it lives; the interpreter never copies it, so making one
    // costs nothing however many constants a model has.
    explicit Interpreter(const valuation_t& valuation) : base_(&valuation) {}

    // Adds the entries of `valuation` whose symbols are not yet present;
    // existing entries keep their expressions. Forgets the remembered array
    // accesses.
    void addValuation(const valuation_t& valuation);

    // Appends the values of the expression to `values`. On failure `values`
    // may hold partial results beyond its former end.
    void evaluateValues(const expression_t& expression, std::vector<int32_t>& values);

    // The first value of the expression; throws when it has none.
    int32_t evaluate(const expression_t& expression);

    // (value of lower, value of upper) of a pair of bound expressions as
    // typedesc_t::getRange gives them.
    intrange_t evaluateRange(const std::pair<expression_t, expression_t>& bounds);

    // The number of integer cells of a value of the type: 1 for int, bool,
    // clock, channel and location; the element count times the element size
    // for an array (throws unless the count is positive); the sum over the
    // fields for a record or a process; 0 for every other base, scalar sets
    // included. Throws when the size exceeds INT_MAX.
    int32_t sizeOf(const typedesc_t& type);

    // The value of the infix operator `kind` (PLUS to MAX, LT to GT) applied
    // to `left` and `right`; throws for any other kind and for the divisions
    // without a value, InterpreterFault (without span) where the compiled
    // code fails.
    static int32_t applyOperator(int32_t left, int32_t kind, int32_t right);

private:
    class Nesting;
    struct ArrayShape;

    void evaluateIdentifier(const expression_t& expression, std::vector<int32_t>& values);
    int32_t evaluateSingle(const expression_t& expression, std::vector<int32_t>& values);
    void evaluateArray(const expression_t& expression, std::vector<int32_t>& values);
    // The expression that gives the symbol's value, or null.
    const expression_t* valueOf(const symbolref_t& symbol) const;
    void evaluateDot(const expression_t& expression, std::vector<int32_t>& values);
    ArrayShape arrayShape(const typedesc_t& type);
    int64_t cellCount(const typedesc_t& type);

    // An array access met before: its one cell, or none when it failed, and
    // then the fault it failed with, if any.
    struct RememberedCell {
        expression_t access;  // keeps the node, and so its key, alive
        std::optional<int32_t> value;
        std::optional<InterpreterFault> fault;
    };

    const valuation_t* base_ = nullptr;
    // What addValuation added beside the base valuation.
    valuation_t added_;
    // The values of each symbol evaluated so far.
    std::map<symbolref_t, std::vector<int32_t>> known_;
    std::map<const void*, RememberedCell> cells_;
    int32_t depth_ = 0;
    // How often the nesting limit refused a level: a failure that came from
    // the limit depends on where the evaluation started and is not kept.
    int32_t limitRefusals_ = 0;
};

}  // namespace VORN
