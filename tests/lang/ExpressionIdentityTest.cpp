/*
 * Checks when two expression trees count as equal, what a clone shares with its source, what the
 * factories fill in, which single symbol a tree designates and how tightly each kind binds. The
 * trees are small and built by hand through the fixture, whose scope makes sure that one name
 * gives the same symbol each time. Empty expressions run through most of the tests, because these
 * operations have to accept them.
 */
#include <gtest/gtest.h>

#include "tests/lang/ExpressionFixture.h"

namespace lang_test {
namespace {

class ExpressionIdentity : public ExpressionFixture {};

TEST_F(ExpressionIdentity, EqualityIsStructuralAndIgnoresPositionsAndTypes) {
    // The two constants differ in position and, after setType, in type, but have the same value 3.
    // They must still be equal.
    expression_t three = expression_t::createConstant({1, 2}, 3);
    expression_t otherThree = expression_t::createConstant({7, 9}, 3);
    otherThree.setType(typedesc_t::BOOL);
    symbolref_t firstX = scope.addSymbol("x", typedesc_t::INT, nullptr);
    // This x lives in another scope, so it shares the name with the first but is a different
    // symbol. Identifiers are compared by symbol, which makes the two unequal.
    symbolref_t secondX = scope_t::create().addSymbol("x", typedesc_t::INT, nullptr);
    expression_t f = id("f"), x = id("x"), y = id("y");
    struct Row {
        expression_t left, right;
        bool equal;
    };
    // An empty expression equals only another empty one. Otherwise kind, value, symbol and number
    // of operands must agree, and so must the operands, which is why a + 1 and a + 2 differ.
    const std::vector<Row> rows = {
        {three, otherThree, true},
        {expression_t::createIdentifier(at, firstX), expression_t::createIdentifier(at, secondX), false},
        {expression_t(), expression_t(), true},
        {expression_t(), three, false},
        {three, expression_t(), false},
        {nary(kind_t::FUNCALL, {f, x}), nary(kind_t::FUNCALL, {f, x, y}), false},
        {binary(kind_t::PLUS, id("a"), id("b")), binary(kind_t::MINUS, id("a"), id("b")), false},
        {binary(kind_t::PLUS, id("a"), id("b")), binary(kind_t::PLUS, id("a"), id("b")), true},
        {binary(kind_t::PLUS, id("a"), num(1)), binary(kind_t::PLUS, id("a"), num(2)), false},
        {sync(id("c"), 1), sync(id("c"), 0), false},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].left.equal(rows[i].right), rows[i].equal) << "row " << i;
    }
}

TEST_F(ExpressionIdentity, CloneSharesOperandsAndOwnsItsType) {
    expression_t a = id("a"), b = id("b");
    expression_t sum = binary(kind_t::PLUS, a, b);
    // The counts are taken once the sum holds its operands, so the rise of one below comes from
    // the clone's own handles alone.
    int32_t aBefore = a.shareCount(), bBefore = b.shareCount();
    expression_t copy = sum.clone();
    EXPECT_EQ(a.shareCount(), aBefore + 1);
    EXPECT_EQ(b.shareCount(), bBefore + 1);
    EXPECT_TRUE(copy.equal(sum));
    EXPECT_EQ(copy.getType(), sum.getType());
    // The type belongs to the cloned node, so setting it there must leave the source as it was.
    copy.setType(typedesc_t::INT);
    EXPECT_EQ(sum.getType(), typedesc_t::UNKNOWN);
    EXPECT_TRUE(expression_t().clone().empty());

    // A leaf has no operands to share, so its value and span have to be copied.
    expression_t constant = expression_t::createConstant({3, 4}, 9).clone();
    EXPECT_EQ(constant.getValue(), 9);
    EXPECT_EQ(constant.getPosition().start, 3);
    EXPECT_EQ(constant.getPosition().end, 4);
}

TEST_F(ExpressionIdentity, FactoriesSetKindValueAndType) {
    EXPECT_EQ(expression_t::createIdentifier(at, symbolref_t()).getType(), typedesc_t::UNKNOWN);
    EXPECT_EQ(id("x").getType(), typedesc_t::INT);
    EXPECT_EQ(num(4).getType(), typedesc_t::INT);
    // A synchronisation and a bare node start with an empty type, while an identifier without a
    // symbol gets UNKNOWN.
    EXPECT_TRUE(sync(id("c"), 1).getType().empty());
    EXPECT_TRUE(expression_t::create(kind_t::PLUS, at).getType().empty());
    EXPECT_EQ(expression_t::createDeadlock(at).getType(), typedesc_t::CONSTRAINT);
    expression_t call = nary(kind_t::FUNCALL, {id("f"), id("x")});
    // An n-ary node keeps its number of operands as its value, here 2 for f and x.
    EXPECT_EQ(call.getValue(), 2);
    EXPECT_EQ(call.operandCount(), 2u);
    EXPECT_EQ(dot(id("s"), 0).getIndex(), 0);
    EXPECT_EQ(sync(id("c"), 0).getSync(), 0);
    EXPECT_EQ(expression_t::createConstant({5, 8}, -3).getPosition().end, 8);
}

TEST_F(ExpressionIdentity, DesignatedSymbol) {
    expression_t a = id("a"), i = id("i"), u = id("u"), v = id("v"), x = id("x");
    scope_t fields = id("s").getType().getRecordFields();
    struct Row {
        expression_t tree;
        symbolref_t symbol;
    };
    // At most one symbol comes back, so b ? u : v gives u, its first branch. A member access gives
    // the field and not the owner, and an empty symbol if the index is out of range or the owner,
    // like the int x, has no fields. Post-increment and sums designate nothing.
    const std::vector<Row> rows = {
        {x, sym("x")},
        {binary(kind_t::ARRAY, a, i), sym("a")},
        {unary(kind_t::PREINCREMENT, binary(kind_t::ARRAY, a, i)), sym("a")},
        {unary(kind_t::PREDECREMENT, x), sym("x")},
        {binary(kind_t::ASSIGN, binary(kind_t::ARRAY, a, i), num(1)), sym("a")},
        {binary(kind_t::ASSXOR, x, num(1)), sym("x")},
        {sync(id("c"), 1), sym("c")},
        {ternary(id("b"), u, v), sym("u")},
        {binary(kind_t::COMMA, u, v), sym("v")},
        {dot(id("s"), 0), fields.getSymbol(0)},
        {unary(kind_t::POSTINCREMENT, x), symbolref_t()},
        {unary(kind_t::POSTDECREMENT, x), symbolref_t()},
        {dot(id("s"), -1), symbolref_t()},
        {dot(id("s"), 5), symbolref_t()},
        {dot(x, 0), symbolref_t()},
        {num(1), symbolref_t()},
        {binary(kind_t::PLUS, x, x), symbolref_t()},
        {expression_t(), symbolref_t()},
    };
    for (size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(rows[row].tree.getSymbol(), rows[row].symbol) << rows[row].tree.toString() << " (row " << row << ")";
    }
}

TEST_F(ExpressionIdentity, PrecedenceFollowsTheKind) {
    struct Row {
        int32_t kind;
        int32_t precedence;
    };
    // A higher number binds tighter: MULT with 80 stands above PLUS with 70, so a + b * c needs no
    // parentheses. The bit operators, 30 to 37, lie between the logical ones and NEQ at 40. The
    // codes 26 and 524 get 0, as an empty expression does.
    const std::vector<Row> rows = {
        {kind_t::PLUS, 70},       {kind_t::MULT, 80},   {kind_t::BIT_AND, 37}, {kind_t::BIT_OR, 30},
        {kind_t::BIT_XOR, 35},    {kind_t::BIT_RSHIFT, 60}, {kind_t::AND, 25}, {kind_t::OR, 20},
        {kind_t::MAX, 55},        {kind_t::GT, 50},     {kind_t::NEQ, 40},     {kind_t::ASSRSHIFT, 10},
        {kind_t::RATE, 100},      {kind_t::NOT, 90},    {kind_t::EXISTS, 13},  {kind_t::EG, -1},
        {kind_t::LEADSTO, -1},    {kind_t::CONSTANT, 110}, {kind_t::DOT, 100}, {kind_t::INLINEIF, 15},
        {kind_t::COMMA, 5},       {kind_t::SYNC, 0},    {kind_t::FUNCALL, 110}, {kind_t::LIST, -1},
        {26, 0},                  {524, 0},
    };
    for (const Row& row : rows) {
        // A node without operands is enough here, since the precedence depends on the kind alone.
        EXPECT_EQ(expression_t::create(row.kind, at).precedence(), row.precedence) << "kind " << row.kind;
    }
    EXPECT_EQ(expression_t().precedence(), 0);
}

}  // namespace
}  // namespace lang_test
