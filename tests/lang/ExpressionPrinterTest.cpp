/*
 * Checks the text that expression trees print as, from operators and calls to properties,
 * quantifiers and member accesses. Printing adds parentheses by comparing the precedence of an
 * operand with that of the node around it, so the expected texts depend on the precedence table as
 * well. Each test fills a table of trees, prints every one through toString and compares the
 * result. Trees that stand for nothing printable must give an empty text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/lang/ExpressionFixture.h"

namespace lang_test {
namespace {

class ExpressionPrinter : public ExpressionFixture {};

struct PrintRow {
    expression_t tree;
    // Chooses := over = for a plain assignment. Compound forms such as += print the same either
    // way.
    bool oldAssign;
    std::string text;
};

TEST_F(ExpressionPrinter, PrintsWithTheParenthesesOfPrecedence) {
    expression_t a = id("a"), b = id("b"), c = id("c"), x = id("x"), y = id("y"), z = id("z");
    // An operand that binds more loosely than its parent gets parentheses, as in (a + b) * c. With
    // equal precedence only the right operand gets them: a + (b + c) keeps its grouping, while the
    // left-nested sum prints as a + b + c. This holds for assignments too, so the nested one
    // prints as x = (y = z).
    const std::vector<PrintRow> rows = {
        {binary(kind_t::PLUS, a, binary(kind_t::MULT, b, c)), false, "a + b * c"},
        {binary(kind_t::MULT, binary(kind_t::PLUS, a, b), c), false, "(a + b) * c"},
        {binary(kind_t::PLUS, a, binary(kind_t::PLUS, b, c)), false, "a + (b + c)"},
        {binary(kind_t::PLUS, binary(kind_t::PLUS, a, b), c), false, "a + b + c"},
        {binary(kind_t::MINUS, a, binary(kind_t::MINUS, b, c)), false, "a - (b - c)"},
        {binary(kind_t::BIT_AND, binary(kind_t::BIT_OR, a, b), c), false, "(a | b) & c"},
        {binary(kind_t::BIT_OR, a, binary(kind_t::BIT_AND, b, c)), false, "a | b & c"},
        {binary(kind_t::PLUS, a, binary(kind_t::MIN, b, c)), false, "a + (b <? c)"},
        {binary(kind_t::LT, binary(kind_t::PLUS, a, num(1)), b), false, "a + 1 < b"},
        {binary(kind_t::ASSIGN, x, binary(kind_t::ASSIGN, y, z)), true, "x := (y := z)"},
        {binary(kind_t::ASSIGN, x, binary(kind_t::ASSIGN, y, z)), false, "x = (y = z)"},
        {binary(kind_t::ASSPLUS, x, num(1)), true, "x += 1"},
        {binary(kind_t::BIT_LSHIFT, binary(kind_t::BIT_XOR, a, b), binary(kind_t::GEQ, x, y)), false,
         "(a ^ b) << (x >= y)"},
    };
    for (const PrintRow& row : rows) EXPECT_EQ(row.tree.toString(row.oldAssign), row.text);
}

TEST_F(ExpressionPrinter, PrintsPrefixPostfixAndConditionalForms) {
    expression_t a = id("a"), b = id("b"), c = id("c"), x = id("x"), i = id("i");
    // A conditional used as the condition of another gets parentheses although both have the same
    // precedence. Brackets already enclose an index, so a[i + 1] needs none. For a
    // synchronisation, direction 1 prints !, 0 prints ? and 2 prints the channel alone. An empty
    // expression and a node of kind 15 print nothing.
    const std::vector<PrintRow> rows = {
        {ternary(ternary(a, b, c), binary(kind_t::PLUS, id("d"), id("e")), id("f")), false, "(a ? b : c) ? d + e : f"},
        {unary(kind_t::NOT, binary(kind_t::AND, a, b)), false, "!(a && b)"},
        {unary(kind_t::UNARY_MINUS, binary(kind_t::PLUS, a, b)), false, "-(a + b)"},
        {unary(kind_t::UNARY_MINUS, unary(kind_t::UNARY_MINUS, x)), false, "--x"},
        {unary(kind_t::UNARY_MINUS, unary(kind_t::UNARY_MINUS, num(5))), false, "--5"},
        {unary(kind_t::UNARY_MINUS, num(-5)), false, "--5"},
        {unary(kind_t::POSTINCREMENT, x), false, "x++"},
        {unary(kind_t::PREDECREMENT, x), false, "--x"},
        {unary(kind_t::PREINCREMENT, binary(kind_t::PLUS, x, a)), false, "++(x + a)"},
        {unary(kind_t::POSTDECREMENT, x), false, "x--"},
        {unary(kind_t::RATE, x), false, "x'"},
        {unary(kind_t::POSTINCREMENT, binary(kind_t::ARRAY, a, i)), false, "a[i]++"},
        {binary(kind_t::ARRAY, a, binary(kind_t::PLUS, i, num(1))), false, "a[i + 1]"},
        {sync(c, 1), false, "c!"},
        {sync(c, 0), false, "c?"},
        {sync(c, 2), false, "c"},
        {num(-5), false, "-5"},
        {binary(kind_t::MINUS, a, num(-5)), false, "a - -5"},
        {expression_t::createDeadlock(at), false, "deadlock"},
        {expression_t::create(15, at), false, ""},
        {expression_t(), false, ""},
    };
    for (const PrintRow& row : rows) EXPECT_EQ(row.tree.toString(row.oldAssign), row.text);
}

TEST_F(ExpressionPrinter, PrintsCallsListsPropertiesAndQuantifiers) {
    expression_t a = id("a"), b = id("b"), f = id("f"), p = id("p"), q = id("q"), x = id("x"), y = id("y");
    // The bound name lives in a child scope, as it would inside a quantifier, and stays out of the
    // fixture's own scope.
    scope_t bound = scope_t::createChild(scope);
    symbolref_t i = bound.addSymbol("i", range(0, 3), nullptr);
    // The same identifier serves as the quantifier's first operand and as the uses in its body.
    expression_t iRef = expression_t::createIdentifier(at, i);
    // A call's first operand is the callee, so {f} alone prints as f(). The head of a quantifier
    // comes from the symbol of its first operand: name i and type int(0,3) give "(i:int(0,3))".
    // The body, like the operand of A[], follows without parentheses.
    const std::vector<PrintRow> rows = {
        {nary(kind_t::FUNCALL, {f}), false, "f()"},
        {nary(kind_t::FUNCALL, {f, x, y}), false, "f(x, y)"},
        {nary(kind_t::FUNCALL, {f, binary(kind_t::COMMA, a, b)}), false, "f(a, b)"},
        {nary(kind_t::LIST, {num(1), num(2), num(3)}), false, "{ 1, 2, 3 }"},
        {unary(kind_t::EF, p), false, "E<> p"},
        {unary(kind_t::AG, binary(kind_t::AND, p, q)), false, "A[] p && q"},
        {binary(kind_t::LEADSTO, p, q), false, "p --> q"},
        {binary(kind_t::FORALL, iRef, binary(kind_t::GT, binary(kind_t::ARRAY, a, iRef), num(0))), false,
         "forall (i:int(0,3)) a[i] > 0"},
        {binary(kind_t::EXISTS, iRef, binary(kind_t::EQ, iRef, num(1))), false, "exists (i:int(0,3)) i == 1"},
    };
    for (const PrintRow& row : rows) EXPECT_EQ(row.tree.toString(row.oldAssign), row.text);
}

// A member access prints only over a record or a process; an index that
// names no member (the builder's -1 after an error) prints the owner and the
// dot, and must never read outside the fields.
TEST_F(ExpressionPrinter, PrintsMemberAccessesAndInvalidOnesSafely) {
    expression_t s = id("s"), p = id("p"), i = id("i");
    // The record s has one field, so 0 is its only valid index, and both -1 and 5 print "s.". The
    // int i has no members and gives an empty text. So does the nested access, because the inner
    // one has type UNKNOWN and is therefore neither a record nor a process.
    const std::vector<PrintRow> rows = {
        {dot(s, 0), false, "s.a"},
        {dot(p, 0), false, "p.A"},
        {dot(i, 0), false, ""},
        {dot(s, -1), false, "s."},
        {dot(s, 5), false, "s."},
        {dot(dot(s, -1), -1), false, ""},
        {binary(kind_t::PLUS, dot(s, 0), num(1)), false, "s.a + 1"},
    };
    for (const PrintRow& row : rows) EXPECT_EQ(row.tree.toString(row.oldAssign), row.text);
}

TEST_F(ExpressionPrinter, StreamOutputWritesTheTextWithNewAssignment) {
    std::ostringstream out;
    // The stream operator has no flag to pass, so the assignment is written with = and not with
    // :=.
    out << binary(kind_t::ASSIGN, id("x"), num(1));
    EXPECT_EQ(out.str(), "x = 1");
}

}  // namespace
}  // namespace lang_test
