/*
 * Probes the value-like handles of the model (expressions, types, scopes and symbols) at their
 * edges: empty handles, operand indexes past the count, assignments whose source and target
 * overlap, long names and very deep trees. Reads through an empty handle are expected to give a
 * neutral value, while writes and requests for something that cannot exist throw. The ownership
 * tests read shareCount() after an assignment, since a lost or extra share shows there before it
 * shows in the printed text. Trees are built with the fixture's helpers and mostly compared by
 * what they print.
 */
#include <gtest/gtest.h>

#include "base/Bug.h"
#include "tests/lang/ExpressionFixture.h"

using base::Bug;

namespace lang_test {
namespace {

using VORN::NoParentException;
using VORN::prefix_t;

class HandleSafety : public ExpressionFixture {};

// Callers routinely hold empty handles (the size type of a non-array, the
// frame of a non-record, the symbol of a constant) and read through them.
TEST_F(HandleSafety, EmptyHandlesAnswerHarmlessValues) {
    typedesc_t noType;
    EXPECT_TRUE(noType.getBase().empty());
    EXPECT_TRUE(noType.getSub().empty());
    EXPECT_TRUE(noType.getReturnType().empty());
    EXPECT_TRUE(noType.getFrame().empty());
    EXPECT_TRUE(noType.getArraySize().empty());
    EXPECT_TRUE(noType.setPrefix(true, prefix_t::CONSTANT).empty());
    EXPECT_TRUE(noType.getRange().first.empty());
    EXPECT_TRUE(noType.getRange().second.empty());
    // The mask has all bits set, and an empty type still answers false.
    EXPECT_FALSE(noType.hasPrefix(~0));
    EXPECT_EQ(noType.toString(), "null");

    scope_t noScope;
    symbolref_t found;
    // Lookups that may miss report it as 0, -1 or false. Asking for something that has to exist
    // throws: the parent throws NoParentException, a slot or an insertion throws Bug.
    EXPECT_EQ(noScope.getSize(), 0u);
    EXPECT_EQ(noScope.getIndexOf("x"), -1);
    EXPECT_FALSE(noScope.resolve("x", found));
    EXPECT_FALSE(noScope.hasParent());
    EXPECT_THROW(noScope.getParent(), NoParentException);
    EXPECT_THROW(noScope.getSymbol(0), Bug);
    EXPECT_THROW(noScope.addSymbol("x", typedesc_t::INT, nullptr), Bug);

    symbolref_t noSymbol;
    EXPECT_EQ(noSymbol.getName(), "");
    EXPECT_TRUE(noSymbol.getType().empty());
    EXPECT_EQ(noSymbol.getData(), nullptr);
    EXPECT_TRUE(noSymbol.getFrame().empty());
    EXPECT_THROW(noSymbol.setType(typedesc_t::INT), Bug);

    expression_t noExpression;
    EXPECT_EQ(noExpression.getKind(), -1);
    EXPECT_EQ(noExpression.getValue(), 0);
    EXPECT_EQ(noExpression.getPosition().start, 0);
    EXPECT_EQ(noExpression.getPosition().end, 0);
    EXPECT_TRUE(noExpression.getType().empty());
    EXPECT_EQ(noExpression.operandCount(), 0u);
    EXPECT_TRUE(noExpression.getSymbol().empty());
    EXPECT_THROW(noExpression[0], Bug);
    EXPECT_THROW(noExpression.setType(typedesc_t::INT), Bug);
}

TEST_F(HandleSafety, OperandIndexAtOrAboveTheCountThrowsBug) {
    expression_t sum = binary(kind_t::PLUS, id("a"), id("b"));
    EXPECT_EQ(sum[1].toString(), "b");
    EXPECT_THROW(sum[2], Bug);
    EXPECT_THROW(sum.at(2), Bug);
    EXPECT_THROW(sum.get(7), Bug);
    // A constant has no operands, so index 0 is already at the count.
    EXPECT_THROW(num(1)[0], Bug);
    // A node made by `create` has every slot of its kind, empty until filled.
    expression_t unfilled = expression_t::create(kind_t::MINUS, at);
    EXPECT_EQ(unfilled.operandCount(), 2u);
    EXPECT_TRUE(unfilled[1].empty());
    EXPECT_NO_THROW(unfilled.toString());
}

// `e = e[0]` assigns from a handle inside the node that the assignment
// drops; the operand must be shared before that node goes.
TEST_F(HandleSafety, AssigningAnOperandOfTheOnlyHandleKeepsTheOperand) {
    expression_t e = binary(kind_t::PLUS, binary(kind_t::MULT, id("x"), num(2)), num(1));
    ASSERT_EQ(e.shareCount(), 1);
    // The sum's node had one owner, so this assignment drops it. A count of 1 afterwards shows
    // that the product is no longer shared with that node.
    e = e[0];
    EXPECT_EQ(e.shareCount(), 1);
    EXPECT_EQ(e.toString(), "x * 2");
    e = e.get(0);
    EXPECT_EQ(e.toString(), "x");
    // The reference makes the next line a self-move. A move that first emptied its target would
    // lose the node.
    expression_t& same = e;
    e = std::move(same);
    EXPECT_EQ(e.toString(), "x");
}

// The copies go through const references, so both sides of each assignment are the same object. An
// assignment that released its own share before taking the new one would bring the expression's
// count from 1 to 0 and destroy the node it is about to keep.
TEST_F(HandleSafety, SelfAssignmentLeavesEveryHandleIntact) {
    expression_t expression = binary(kind_t::PLUS, id("a"), num(1));
    typedesc_t type = range(0, 3);
    scope_t frame = scope_t::create();
    symbolref_t symbol = frame.addSymbol("v", type, nullptr);
    const expression_t& sameExpression = expression;
    const typedesc_t& sameType = type;
    const scope_t& sameFrame = frame;
    const symbolref_t& sameSymbol = symbol;
    expression = sameExpression;
    type = sameType;
    frame = sameFrame;
    symbol = sameSymbol;
    EXPECT_EQ(expression.shareCount(), 1);
    EXPECT_EQ(expression.toString(), "a + 1");
    EXPECT_EQ(type.toString(), "int(0,3)");
    EXPECT_EQ(frame.getSize(), 1u);
    EXPECT_EQ(symbol.getName(), "v");
    EXPECT_EQ(symbol.shareCount(), 2);  // this handle and the scope's
}

TEST_F(HandleSafety, PrintsNamesLongerThanAnyStartingBuffer) {
    // The names alone come to 40 + 50 + 2 * 60 + 2 * 55 = 320 characters, and the expected text to
    // 351, so the printer has to grow its output several times over within one tree, also in the
    // middle of nested operands.
    const std::string callee(40, 'f'), left(50, 'l'), right(60, 'r'), bound(55, 'q');
    scope.addSymbol(callee, typedesc_t::createFunction(scope_t::create(), typedesc_t::INT), nullptr);
    scope_t quantified = scope_t::createChild(scope);
    symbolref_t variable = quantified.addSymbol(bound, range(0, 1), nullptr);
    // The bound variable lives in the child scope, so its identifier is made from the symbol and
    // not looked up by name.
    expression_t boundRef = expression_t::createIdentifier(at, variable);
    expression_t call = nary(kind_t::FUNCALL, {id(callee), binary(kind_t::PLUS, id(left), id(right)), boundRef});
    expression_t tree = binary(kind_t::FORALL, boundRef, binary(kind_t::EQ, call, unary(kind_t::NOT, id(right))));
    EXPECT_EQ(tree.toString(), "forall (" + bound + ":int(0,1)) " + callee + "(" + left + " + " + right + ", " +
                                   bound + ") == !" + right);
}

// Client text decides the height of a tree; the recursions over it must
// handle the deepest tree the grammar lets through.
TEST_F(HandleSafety, TreesAtTheNestingLimitPrintCompareCollectAndRelease) {
    auto leftDeepSum = [this] {
        expression_t tree = id("x");
        for (int32_t level = 0; level < VORN::kExpressionNestingLimit; ++level) {
            // The old tree becomes the left operand, so the height grows by one per level.
            // Addition groups to the left, which is why the expected text has no parentheses.
            tree = binary(kind_t::PLUS, tree, id("x"));
        }
        return tree;
    };
    auto minusChain = [this] {
        expression_t tree = id("x");
        for (int32_t level = 0; level < VORN::kExpressionNestingLimit; ++level) tree = unary(kind_t::UNARY_MINUS, tree);
        return tree;
    };
    std::string sumText = "x";
    for (int32_t level = 0; level < VORN::kExpressionNestingLimit; ++level) sumText += " + x";
    const std::string minusText = std::string(VORN::kExpressionNestingLimit, '-') + "x";

    struct Row {
        // The twin comes from a second call of the builder, so equal() has to walk both trees and
        // cannot stop at a shared root.
        expression_t tree, twin;
        std::string text;
    };
    std::vector<Row> rows = {{leftDeepSum(), leftDeepSum(), sumText}, {minusChain(), minusChain(), minusText}};
    for (Row& row : rows) {
        EXPECT_EQ(row.tree.toString(), row.text);
        EXPECT_TRUE(row.tree.equal(row.twin));
        std::set<symbolref_t> read, written;
        row.tree.collectDependencies(read);
        row.tree.collectChanges(written);
        // The sum uses x once more than the limit, but the set holds symbols, so these uses
        // collapse into one entry.
        EXPECT_EQ(names(read), (std::multiset<std::string>{"x"}));
        EXPECT_TRUE(written.empty());
        // The row holds the last handle to the tree here, so this assignment releases the whole
        // depth at once.
        row.tree = expression_t();
        row.twin = expression_t();
    }
}

}  // namespace
}  // namespace lang_test
