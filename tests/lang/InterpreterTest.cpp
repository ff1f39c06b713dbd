/*
 * Checks the constant interpreter: the values it computes from expressions over a valuation, the
 * failures it reports, what it remembers between calls and the sizes it gives to types. The
 * fixture fills a scope and a valuation that maps its symbols to expressions, and each test then
 * builds an interpreter over them. Two kinds of failure are told apart: a fault, which carries a
 * message and a span, and the plain exception for whatever is not constant. The later tests call
 * one interpreter several times, because their subject is what survives a success, a failure or a
 * call of addValuation. Definitions have to be made before the interpreter that relies on them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lang/Interpreter.h"
#include "tests/lang/ExpressionFixture.h"

namespace {

using VORN::expression_t;
using VORN::Interpreter;
using VORN::InterpreterException;
using VORN::InterpreterFault;
using VORN::intrange_t;
using VORN::kind_t;
using VORN::position_t;
using VORN::scope_t;
using VORN::symbolref_t;
using VORN::typedesc_t;
using VORN::valuation_t;
using Values = std::vector<int32_t>;

// The valuation of the table: N = 4 and c = 5 (int); arr, an int array over
// the indexes 1..3, = {10, 20, 30}; m, an int[2][3], = {{1,2,3},{4,5,6}};
// s, a struct { int a; int b[2]; bool c; }, = {1, {2,3}, 4}; e maps to the
// empty expression; u has no value.
class InterpreterTest : public lang_test::ExpressionFixture {
protected:
    InterpreterTest() {
        fields.addSymbol("a", typedesc_t::INT, nullptr);
        fields.addSymbol("b", typedesc_t::createArray(range(0, 1), typedesc_t::INT), nullptr);
        fields.addSymbol("c", typedesc_t::BOOL, nullptr);
        define("N", typedesc_t::INT, num(4));
        define("c", typedesc_t::INT, num(5));
        define("arr", typedesc_t::createArray(range(1, 3), typedesc_t::INT), list({num(10), num(20), num(30)}));
        define("m", typedesc_t::createArray(range(0, 1), typedesc_t::createArray(range(0, 2), typedesc_t::INT)),
               list({list({num(1), num(2), num(3)}), list({num(4), num(5), num(6)})}));
        define("s", typedesc_t::createRecord(fields), list({num(1), list({num(2), num(3)}), num(4)}));
        // A name can lack a value in two ways: e has an entry that holds the empty expression,
        // while u has a symbol but no entry at all. Both have to make evaluation throw.
        define("e", typedesc_t::INT, expression_t());
        constants.addSymbol("u", typedesc_t::INT, nullptr);
    }

    void define(const std::string& name, const typedesc_t& type, const expression_t& value) {
        // The valuation is keyed by the symbol and not by the name, so the value is found only
        // through identifiers that refer to this very symbol, as those made by v() do.
        valuation[constants.addSymbol(name, type, nullptr)] = value;
    }

    // An identifier of the constants' scope.
    expression_t v(const std::string& name) {
        symbolref_t symbol;
        // A misspelt name marks the test as failed but does not stop it; the identifier is then
        // built on an empty symbol.
        EXPECT_TRUE(constants.resolve(name, symbol)) << name;
        return expression_t::createIdentifier(at, symbol);
    }
    symbolref_t symbolOf(const std::string& name) { return v(name).getSymbol(); }

    static expression_t list(const std::vector<expression_t>& elements) { return nary(kind_t::LIST, elements); }
    // Typed as the builder types it: the element type of an array operand.
    static expression_t index(const expression_t& array, const expression_t& subscript) {
        // For an operand that is no array the node is still built, with the type UNKNOWN. Rows
        // such as c[0] need this, because it is the interpreter that has to reject them.
        typedesc_t type = array.getType();
        return expression_t::createBinary(at, kind_t::ARRAY, array, subscript,
                                          type.getBase() == typedesc_t::ARRAY ? type.getSub() : typedesc_t::UNKNOWN);
    }
    // Typed with the field's type.
    static expression_t field(const expression_t& record, int32_t member) {
        // A member number below 0 or past the last field gives the type UNKNOWN instead of reading
        // the scope out of range, so that the rows for members -1 and 3 reach the interpreter. The
        // local variable hides the fixture's member of the same name.
        scope_t fields = record.getType().getRecordFields();
        typedesc_t type = member >= 0 && static_cast<uint32_t>(member) < fields.getSize()
                              ? fields.getSymbol(static_cast<uint32_t>(member)).getType()
                              : typedesc_t::UNKNOWN;
        return expression_t::createDot(at, record, member, type);
    }

    // The values, or nullopt when the interpreter throws.
    std::optional<Values> valuesOf(Interpreter& interpreter, const expression_t& expression) {
        Values values;
        try {
            // Whatever was put into the vector before a throw is dropped with it: the caller gets
            // either the complete list or nullopt.
            interpreter.evaluateValues(expression, values);
        } catch (const InterpreterException&) {
            return std::nullopt;
        }
        return values;
    }
    std::optional<Values> valuesOf(const expression_t& expression) {
        // A new interpreter for each call, so no row of a table can profit from what an earlier
        // row left remembered.
        Interpreter interpreter(valuation);
        return valuesOf(interpreter, expression);
    }

    // These are members and so exist before the constructor body runs, which fills them. Each test
    // gets its own set, so definitions made in one test do not reach another.
    scope_t constants = scope_t::create();
    scope_t fields = scope_t::create();
    valuation_t valuation;
};

// Stands in the expected column for "throws", since valuesOf() turns an InterpreterException into
// nullopt.
const std::optional<Values> kThrows = std::nullopt;

// Aggregates evaluate to a flat list, and an access cuts a piece out of it. arr starts at index 1,
// so arr[2] is at offset 2 - 1 = 1, which is 20. m[1] skips one row of three and yields {4, 5, 6},
// and s.b skips the single value of a and yields {2, 3}. A condition evaluates just the branch it
// picks, so 0 ? u : 7 is 7, but 0 && u still throws because u has no value.
TEST_F(InterpreterTest, ValuesOfExpressionsOverTheValuation) {
    // Arithmetic wraps at 32 bits: INT_MIN - 1 gives INT_MAX, -INT_MIN gives INT_MIN again, and
    // 65536 * 65536 = 2^32 gives 0. Division is the exception, as INT_MIN / -1 and INT_MIN % -1
    // throw. A shift count counts modulo 32, so 1 << 33 is 1 << 1 = 2.
    const expression_t minInt = num(INT_MIN);
    const struct {
        const char* text;
        expression_t expression;
        std::optional<Values> expected;
    } rows[] = {
        {"N + 1", binary(kind_t::PLUS, v("N"), num(1)), Values{5}},
        {"N * (N - 1)", binary(kind_t::MULT, v("N"), binary(kind_t::MINUS, v("N"), num(1))), Values{12}},
        {"u", v("u"), kThrows},
        {"e", v("e"), kThrows},
        {"the empty expression", expression_t(), kThrows},
        {"{1, 2, 3}", list({num(1), num(2), num(3)}), Values{1, 2, 3}},
        {"{1, 2, 3} + 1", binary(kind_t::PLUS, list({num(1), num(2), num(3)}), num(1)), kThrows},
        {"0 ? u : 7", ternary(num(0), v("u"), num(7)), Values{7}},
        {"1 ? {1, 2} : u", ternary(num(1), list({num(1), num(2)}), v("u")), Values{1, 2}},
        {"{0, 1} ? 1 : 2", ternary(list({num(0), num(1)}), num(1), num(2)), kThrows},
        {"0 && u", binary(kind_t::AND, num(0), v("u")), kThrows},
        {"!N", unary(kind_t::NOT, v("N")), Values{0}},
        {"!0", unary(kind_t::NOT, num(0)), Values{1}},
        {"!{1, 2}", unary(kind_t::NOT, list({num(1), num(2)})), kThrows},
        {"arr[2]", index(v("arr"), num(2)), Values{20}},
        {"arr[4]", index(v("arr"), num(4)), kThrows},
        {"arr[0]", index(v("arr"), num(0)), kThrows},
        {"arr[{1, 2}]", index(v("arr"), list({num(1), num(2)})), kThrows},
        {"arr[u]", index(v("arr"), v("u")), kThrows},
        {"m", v("m"), Values{1, 2, 3, 4, 5, 6}},
        {"m[1]", index(v("m"), num(1)), Values{4, 5, 6}},
        {"m[1][2]", index(index(v("m"), num(1)), num(2)), Values{6}},
        {"m[0][N - 2]", index(index(v("m"), num(0)), binary(kind_t::MINUS, v("N"), num(2))), Values{3}},
        {"s", v("s"), Values{1, 2, 3, 4}},
        {"s.a", field(v("s"), 0), Values{1}},
        {"s.b", field(v("s"), 1), Values{2, 3}},
        {"s.b[1]", index(field(v("s"), 1), num(1)), Values{3}},
        {"s.c", field(v("s"), 2), Values{4}},
        {"c[0]", index(v("c"), num(0)), kThrows},
        {"DOT(c, 0)", dot(v("c"), 0), kThrows},
        {"DOT(s, -1)", field(v("s"), -1), kThrows},
        {"DOT(s, 3)", field(v("s"), 3), kThrows},
        {"1 << 33", binary(kind_t::BIT_LSHIFT, num(1), num(33)), Values{2}},
        {"1 << 31", binary(kind_t::BIT_LSHIFT, num(1), num(31)), Values{INT_MIN}},
        {"-8 >> 1", binary(kind_t::BIT_RSHIFT, unary(kind_t::UNARY_MINUS, num(8)), num(1)), Values{-4}},
        {"-7 / 2", binary(kind_t::DIV, unary(kind_t::UNARY_MINUS, num(7)), num(2)), Values{-3}},
        {"-7 % 2", binary(kind_t::MOD, unary(kind_t::UNARY_MINUS, num(7)), num(2)), Values{-1}},
        {"INT_MAX + 1", binary(kind_t::PLUS, num(INT_MAX), num(1)), Values{INT_MIN}},
        {"INT_MIN - 1", binary(kind_t::MINUS, minInt, num(1)), Values{INT_MAX}},
        {"-INT_MIN", unary(kind_t::UNARY_MINUS, minInt), Values{INT_MIN}},
        {"65536 * 65536", binary(kind_t::MULT, num(65536), num(65536)), Values{0}},
        {"1 / 0", binary(kind_t::DIV, num(1), num(0)), kThrows},
        {"1 % 0", binary(kind_t::MOD, num(1), num(0)), kThrows},
        {"INT_MIN / -1", binary(kind_t::DIV, minInt, num(-1)), kThrows},
        {"INT_MIN % -1", binary(kind_t::MOD, minInt, num(-1)), kThrows},
        {"N = 1", binary(kind_t::ASSIGN, v("N"), num(1)), kThrows},
        {"f(1)", nary(kind_t::FUNCALL, {id("f"), num(1)}), kThrows},
        {"deadlock", expression_t::createDeadlock(at), kThrows},
        {"N++", unary(kind_t::POSTINCREMENT, v("N")), kThrows},
        {"N, 1", binary(kind_t::COMMA, v("N"), num(1)), kThrows},
    };
    // Comparing optionals covers both outcomes in one check: a row fails if it throws where values
    // are expected, and also if it yields values where a throw is expected.
    for (const auto& row : rows) EXPECT_EQ(valuesOf(row.expression), row.expected) << row.text;
}

// Calls the operator on two plain integers, without a tree or a valuation. With 6 = 110 and 3 =
// 011 in binary, the bit operators give 010 = 2, 111 = 7 and 101 = 5. Logical operators reduce
// their result to 0 or 1, so 0 || -1 is 1. Division truncates toward zero, hence 7 / -2 = -3 with
// remainder 1, and a right shift keeps the sign, so -1 >> 31 stays -1.
TEST_F(InterpreterTest, InfixOperators) {
    const struct {
        int32_t left;
        int32_t kind;
        int32_t right;
        int32_t value;
    } rows[] = {
        {6, kind_t::BIT_AND, 3, 2},   {6, kind_t::BIT_OR, 3, 7},   {6, kind_t::BIT_XOR, 3, 5},
        {2, kind_t::AND, 3, 1},       {2, kind_t::AND, 0, 0},      {0, kind_t::OR, 0, 0},
        {0, kind_t::OR, -1, 1},       {3, kind_t::MIN, -5, -5},    {3, kind_t::MAX, -5, 3},
        {7, kind_t::MOD, -2, 1},      {7, kind_t::DIV, -2, -3},    {-1, kind_t::BIT_RSHIFT, 31, -1},
        {5, kind_t::BIT_LSHIFT, 33, 10}, {INT_MIN, kind_t::MULT, -1, INT_MIN},
        {1, kind_t::LT, 2, 1},        {2, kind_t::LT, 2, 0},       {2, kind_t::LEQ, 2, 1},
        {2, kind_t::EQ, 2, 1},        {2, kind_t::NEQ, 2, 0},      {2, kind_t::GEQ, 3, 0},
        {3, kind_t::GT, 2, 1},        {-1, kind_t::GT, 0, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Interpreter::applyOperator(row.left, row.kind, row.right), row.value)
            << row.left << " kind " << row.kind << " " << row.right;
    }
    // A kind that is no infix operator on two values has to throw rather than yield some number.
    // The int32_t{...} wrappers give the braced list one element type, which the loop needs.
    for (int32_t kind : {int32_t{kind_t::RATE}, int32_t{kind_t::ASSIGN}, int32_t{kind_t::NOT}, int32_t{15}}) {
        EXPECT_THROW(Interpreter::applyOperator(1, kind, 1), InterpreterException) << kind;
    }
}

// Where the compiled code fails, the interpreter fails with a fault that
// carries the code's message and the failing operation's span, also for an
// array access it remembers; INT_MIN / -1, which the code computes, is not
// constant.
TEST_F(InterpreterTest, FaultsOfTheCompiledCodeCarryMessageAndSpan) {
    // Only the node that is meant to fail gets this span; the nodes around it keep the fixture's
    // position. A fault that reported the enclosing expression would therefore show a different
    // span.
    const position_t span{17, 23};
    // The two-operand node again, with the span.
    auto at = [&span](const expression_t& e) {
        // Fits nodes with exactly two operands, as it reads e[0] and e[1]. Inside this test the
        // lambda hides the fixture's position of the same name.
        return expression_t::createBinary(span, e.getKind(), e[0], e[1], e.getType());
    };
    // In the second row N % (N - 4) is 4 % 0, and the fault has to pass through the addition and
    // the multiplication with the span of the inner node. The index 4 lies outside arr's 1..3, and
    // 3 lies outside the second dimension 0..2 of m. In 1 && 1 / 0 the left side does not settle
    // the result, so the division counts.
    const struct {
        const char* text;
        expression_t expression;
        const char* message;
    } rows[] = {
        {"N / 0", at(binary(kind_t::DIV, v("N"), num(0))), "Division by zero"},
        {"(1 + N % (N - 4)) * 2", binary(kind_t::MULT, binary(kind_t::PLUS, num(1), at(binary(kind_t::MOD, v("N"), binary(kind_t::MINUS, v("N"), num(4))))), num(2)), "Division by zero"},
        {"1 << -1", at(binary(kind_t::BIT_LSHIFT, num(1), unary(kind_t::UNARY_MINUS, num(1)))), "Left shift count is negative"},
        {"1 >> -N", at(binary(kind_t::BIT_RSHIFT, num(1), unary(kind_t::UNARY_MINUS, v("N")))), "Right shift count is negative"},
        {"arr[4]", at(index(v("arr"), num(4))), "Array index out of range"},
        {"1 && 1 / 0", binary(kind_t::AND, num(1), at(binary(kind_t::DIV, num(1), num(0)))), "Division by zero"},
        {"m[0][3]", at(index(index(v("m"), num(0)), num(3))), "Array index out of range"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Lives across both rounds, since the second one is there to meet what the first left in
        // memory.
        Interpreter interpreter(valuation);
        for (int round = 0; round < 2; ++round) {  // the second time from memory, for array accesses
            try {
                interpreter.evaluate(row.expression);
                ADD_FAILURE() << "evaluated";
            } catch (const InterpreterFault& fault) {
                EXPECT_STREQ(fault.what(), row.message);
                EXPECT_EQ(fault.span().start, span.start);
                EXPECT_EQ(fault.span().end, span.end);
            }
        }
    }
    const expression_t divisionByZero = binary(kind_t::DIV, num(1), num(0));
    // These fail without being faults. In u / 0 the left operand already has no value. In 0 && 1 /
    // 0 and N || 1 / 0 the left side settles the result, so running code would not reach the
    // division.
    for (const expression_t& notConstant :
         {binary(kind_t::DIV, num(INT_MIN), num(-1)), binary(kind_t::DIV, v("u"), num(0)),
          binary(kind_t::AND, num(0), divisionByZero), binary(kind_t::OR, v("N"), divisionByZero)}) {
        try {
            Interpreter(valuation).evaluate(notConstant);
            // The handler for the fault has to come before the general one, or a fault could be
            // taken for the plain exception that is expected here.
            ADD_FAILURE() << "evaluated";
        } catch (const InterpreterFault&) {
            ADD_FAILURE() << "a fault";
        } catch (const InterpreterException&) {
        }
    }
}

TEST_F(InterpreterTest, FirstValueRangeAndAddedValuation) {
    Interpreter interpreter(valuation);
    // For a list, evaluate() gives the first value, here 7 of {7, 8}.
    EXPECT_EQ(interpreter.evaluate(list({num(7), num(8)})), 7);
    // Both bounds are evaluated over the valuation: N = 4 and N * 2 = 8. If one of them has no
    // value, the whole range fails, as the next check shows.
    EXPECT_EQ(interpreter.evaluateRange({v("N"), binary(kind_t::MULT, v("N"), num(2))}), intrange_t(4, 8));
    EXPECT_THROW(interpreter.evaluateRange({v("N"), v("u")}), InterpreterException);
    EXPECT_THROW(interpreter.evaluate(v("u")), InterpreterException);

    // Values that are already there win: N stays 4 although 9 is offered, while u, which had none,
    // becomes 1. The failed evaluation of u just above must not stand in the way of the new value.
    interpreter.addValuation({{symbolOf("N"), num(9)}, {symbolOf("u"), num(1)}});
    EXPECT_EQ(interpreter.evaluate(v("N")), 4);
    EXPECT_EQ(interpreter.evaluate(v("u")), 1);
    EXPECT_EQ(std::string(InterpreterException().what()), "InterpreterException");
}

TEST_F(InterpreterTest, ArrayAccessesAreRememberedUntilTheValuationGrows) {
    Interpreter interpreter(valuation);
    const expression_t byU = index(v("arr"), v("u"));
    EXPECT_THROW(interpreter.evaluate(byU), InterpreterException);
    // The second attempt may be answered from memory but has to fail in the same way. Once
    // addValuation() gives u the value 2, the remembered failure has to be gone, and arr[2] is 20.
    EXPECT_THROW(interpreter.evaluate(byU), InterpreterException);
    interpreter.addValuation({{symbolOf("u"), num(2)}});
    EXPECT_EQ(interpreter.evaluate(byU), 20);

    // Indexes nested 4100 deep: evaluated at once they pass the nesting
    // limit, but that failure is not kept, and evaluated from the inside
    // out, as the type checker meets them, each level costs one step.
    define("bits", typedesc_t::createArray(range(0, 1), typedesc_t::INT), list({num(1), num(0)}));
    std::vector<expression_t> levels = {num(0)};
    // Each level uses the one before as its index into {1, 0}, which flips the value: level 0 is
    // 0, level 1 is bits[0] = 1, level 2 is bits[1] = 0. Level i is therefore i % 2.
    for (int i = 0; i < 4100; ++i) levels.push_back(index(v("bits"), levels.back()));
    Interpreter nested(valuation);
    EXPECT_THROW(nested.evaluate(levels.back()), InterpreterException);
    // Starts from the innermost access, so that each evaluation finds its subscript already
    // remembered. The same interpreter has just failed on the outermost level; had that failure
    // been kept for the levels in between, this loop would throw.
    for (size_t i = 1; i < levels.size(); ++i) ASSERT_EQ(nested.evaluate(levels[i]), static_cast<int32_t>(i % 2)) << i;
}

// A size is the number of values in the flat list. The record has 1 for x and 2 for the array y,
// so 3; m has 2 * 3 = 6; s has 1 + 2 + 1 = 4. The array over 1..N has N = 4 elements.
TEST_F(InterpreterTest, SizesOfTypes) {
    Interpreter interpreter(valuation);
    scope_t pair = scope_t::create();
    pair.addSymbol("x", typedesc_t::INT, nullptr);
    pair.addSymbol("y", typedesc_t::createArray(range(0, 1), typedesc_t::BOOL), nullptr);
    EXPECT_EQ(interpreter.sizeOf(typedesc_t::createRecord(pair)), 3);
    EXPECT_EQ(interpreter.sizeOf(symbolOf("m").getType()), 6);
    EXPECT_EQ(interpreter.sizeOf(symbolOf("s").getType()), 4);
    EXPECT_EQ(interpreter.sizeOf(typedesc_t::createScalarSet(num(0), num(3))), 0);
    EXPECT_EQ(interpreter.sizeOf(typedesc_t::CHANNEL), 1);
    EXPECT_EQ(interpreter.sizeOf(typedesc_t::FUNCTION), 0);
    // The bounds of the size type are evaluated over the valuation.
    EXPECT_EQ(interpreter.sizeOf(typedesc_t::createArray(typedesc_t::createInteger(num(1), v("N")), typedesc_t::INT)),
              4);

    // In order: a range whose lower bound exceeds the upper; INT_MAX elements of size 2, whose
    // product does not fit; a range of 2^32 indexes; a bound without a value; and a size type that
    // was given no bounds.
    const typedesc_t notSizable[] = {
        typedesc_t::createArray(range(5, 4), typedesc_t::INT),
        typedesc_t::createArray(range(0, INT_MAX - 1), typedesc_t::createArray(range(0, 1), typedesc_t::INT)),
        typedesc_t::createArray(range(INT_MIN, INT_MAX), typedesc_t::INT),
        typedesc_t::createArray(typedesc_t::createInteger(num(0), v("u")), typedesc_t::INT),
        typedesc_t::createArray(typedesc_t::INT, typedesc_t::INT),
    };
    for (const typedesc_t& type : notSizable) {
        EXPECT_THROW(interpreter.sizeOf(type), InterpreterException) << type.toString();
    }
    // The largest count that fits is accepted.
    EXPECT_EQ(interpreter.sizeOf(typedesc_t::createArray(range(0, INT_MAX - 1), typedesc_t::INT)), INT_MAX);
}

// A chain of constants a0 .. a<n>, each defined from the one before.
class ConstantChain : public InterpreterTest {
protected:
    void build(int count, const expression_t& first,
               const std::function<expression_t(const expression_t& previous)>& next) {
        // The callback receives an identifier for the previous constant, not its value. Evaluating
        // a<n> therefore has to go through the valuation once per link, which makes the length of
        // the chain the depth of the evaluation.
        define("a0", typedesc_t::INT, first);
        for (int i = 1; i <= count; ++i) {
            define("a" + std::to_string(i), typedesc_t::INT, next(v("a" + std::to_string(i - 1))));
        }
    }
};

// Each constant doubles the one before, so a<i> is 2^i: a30 still fits, a31 wraps to INT_MIN, and
// from a32 on the result is 0. Each also names its predecessor twice, so without remembered values
// a64 would need 2^64 evaluations of a0 and the test would not end.
TEST_F(ConstantChain, EachConstantIsEvaluatedOnce) {
    build(64, num(1), [](const expression_t& previous) { return binary(kind_t::PLUS, previous, previous); });
    Interpreter interpreter(valuation);
    EXPECT_EQ(interpreter.evaluate(v("a30")), 1 << 30);
    EXPECT_EQ(interpreter.evaluate(v("a31")), INT_MIN);
    for (int i = 32; i <= 64; ++i) EXPECT_EQ(interpreter.evaluate(v("a" + std::to_string(i))), 0) << i;
    // A fresh interpreter over the whole chain at once.
    Interpreter fresh(valuation);
    // Nothing is remembered yet here, so sharing has to work within a single call too, not just
    // between calls.
    EXPECT_EQ(fresh.evaluate(v("a64")), 0);
}

TEST_F(ConstantChain, FailuresAreNotRemembered) {
    build(1, v("u"), [](const expression_t& previous) { return binary(kind_t::PLUS, previous, num(1)); });
    Interpreter interpreter(valuation);
    // a1 fails because of a0, which is defined as u. Neither may stay marked as failed, or the
    // value 5 added below would not lead to 5 + 1 = 6.
    EXPECT_THROW(interpreter.evaluate(v("a1")), InterpreterException);
    interpreter.addValuation({{symbolOf("u"), num(5)}});
    EXPECT_EQ(interpreter.evaluate(v("a1")), 6);
}

// The chain is far longer than the evaluation may nest, so the long walk has to end in an
// exception and not in a stack overflow, while 1000 and 1500 links are still accepted.
TEST_F(ConstantChain, DeepChainsAndCyclesAreNotConstant) {
    build(100000, num(0), [](const expression_t& previous) { return binary(kind_t::PLUS, previous, num(1)); });
    EXPECT_EQ(Interpreter(valuation).evaluate(v("a1000")), 1000);
    Interpreter interpreter(valuation);
    EXPECT_THROW(interpreter.evaluate(v("a100000")), InterpreterException);
    // The interpreter stays usable after hitting the limit.
    EXPECT_EQ(interpreter.evaluate(v("a1500")), 1500);

    // k = k + 1
    symbolref_t k = constants.addSymbol("k", typedesc_t::INT, nullptr);
    valuation[k] = binary(kind_t::PLUS, expression_t::createIdentifier(at, k), num(1));
    EXPECT_THROW(Interpreter(valuation).evaluate(v("k")), InterpreterException);
}

}  // namespace
